# The bash completion, installed with the programs, and the Debian package CPack makes of an
# install: cmake --build build --target deb gives bbsjoin_VERSION-1_ARCH.deb, building only
# what the package holds (the package target builds every test first).

install(FILES ${PROJECT_SOURCE_DIR}/packaging/bbsjoin.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME bbsjoin)

# Files of the package alone (component deb, left out of a plain cmake --install): the man
# pages and changelogs compressed with gzip -9n, which stores no name and no time, so that the
# same sources give the same package; the machine-readable copyright; lintian's overrides.
find_program(BBSJOIN_GZIP gzip REQUIRED)
set(deb_dir ${PROJECT_BINARY_DIR}/deb)
set(deb_gzipped)
foreach(pair man/bbsjoin.1:bbsjoin.1 man/bbscmd.1:bbscmd.1 NEWS:changelog
             packaging/changelog:changelog.Debian)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${deb_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${deb_dir}/${name}
    COMMAND ${BBSJOIN_GZIP} -9nf ${deb_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND deb_gzipped ${deb_dir}/${name}.gz)
endforeach()
# Built with everything: the package's install step builds nothing.
add_custom_target(deb_files ALL DEPENDS ${deb_gzipped})

install(FILES ${deb_dir}/bbsjoin.1.gz ${deb_dir}/bbscmd.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${deb_dir}/changelog.gz
              ${deb_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME bbsjoin
        COMPONENT deb EXCLUDE_FROM_ALL)

# Hardened as Debian builds its packages: fortified libc calls (which need the optimizer) and
# a global offset table made read-only once bound at start. Not for the sanitizer builds.
if(NOT BBSJOIN_SANITIZE AND NOT BBSJOIN_FUZZ)
  foreach(target bbsjoin_core bbsjoin bbscmd_core bbscmd)
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endforeach()
  target_link_options(bbsjoin PRIVATE -Wl,-z,relro,-z,now)
  target_link_options(bbscmd PRIVATE -Wl,-z,relro,-z,now)
endif()

# One package of the default component (programs, completion) and deb, without the plain man
# pages of the man component.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_PACKAGE_NAME bbsjoin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(BBSJOIN_DEB_MAINTAINER "bbsjoin maintainers <maintainers@users.noreply.c-seed-ae7425e9.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BBSJOIN_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "join the continuation lines of BBS file listings (FILES.BBS)
Rewrites the files.* listings of a bulletin-board file area in place, one line
per entry: at the terminal, or from cron and scripts in batch mode.")
# Depends from the shared libraries the programs actually link, by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# CPack under Ninja builds nothing itself: the deb target builds the package's parts alone
# first, where the package target builds everything, every test included.
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing the Debian package"
  VERBATIM)
add_dependencies(deb bbsjoin bbscmd deb_files)
