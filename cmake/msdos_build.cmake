# The MS-DOS build (the dos preset, cmake/msdos-i386.cmake): DOS programs in the build tree's
# top folder, and their tests under DOSBox. Included by the top CMakeLists.txt in place of
# everything else.
#
# A program is one call: bbsjoin_dos_program(NAME SOURCES file... [STACK_SIZE bytes] [EXE])
# links the sources with the run-time (platform/msdos/runtime/: start-up, interrupts, heap,
# operator new) into NAME.elf and makes NAME.COM of it, a tiny-model program in one 64 KiB segment (linker
# script cmake/msdos.ld), or with EXE, NAME.EXE, a small-model program whose code has a
# segment of its own (cmake/msdos_exe.ld). The program defines int platform::msdos::ProgramMain()
# (platform/msdos/runtime/runtime.h).
enable_language(ASM)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE MinSizeRel)
endif()
option(BBSJOIN_WERROR "Treat warnings as errors" OFF)
# Smaller than CMake's -Os for MinSizeRel, which it overrides (it comes later on the line).
add_compile_options($<$<AND:$<CONFIG:MinSizeRel>,$<COMPILE_LANGUAGE:CXX>>:-Oz>)
# Optimised across files at the link: BBSJOIN's code is a quarter smaller so (83 KB to 63 KB).
add_compile_options($<$<AND:$<CONFIG:MinSizeRel>,$<COMPILE_LANGUAGE:CXX>>:-flto>)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
if(BBSJOIN_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

find_program(BBSJOIN_LLD ld.lld REQUIRED)
find_program(BBSJOIN_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
# Functions of identical code are kept once where no address of theirs is compared (--icf=safe).
set(CMAKE_CXX_LINK_EXECUTABLE
    "${BBSJOIN_LLD} -m elf_i386 --gc-sections --icf=safe <LINK_FLAGS> <OBJECTS> -o <TARGET> \
<LINK_LIBRARIES>")

# The run-time every program links: start-up, interrupt calls, heap, operator new and delete,
# the byte routines and helpers the compiler calls. Objects, not an archive: the start-up is
# referenced by nothing, and --gc-sections drops what a program does not use.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
bbsjoin_paths(msdos_runtime_sources BBSJOIN_MSDOS_RUNTIME_SOURCES)
add_library(msdos_runtime OBJECT ${msdos_runtime_sources})
target_include_directories(msdos_runtime PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_SOURCE_DIR}/kernels/${BBSJOIN_MSDOS_KERNEL})

function(bbsjoin_dos_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXE" "STACK_SIZE" "SOURCES")
  string(TOLOWER ${name} target)
  if(arg_EXE)
    set(script ${CMAKE_CURRENT_LIST_DIR}/msdos_exe.ld)
    set(file ${name}.EXE)
  else()
    set(script ${CMAKE_CURRENT_LIST_DIR}/msdos.ld)
    set(file ${name}.COM)
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE msdos_runtime)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} LINK_DEPENDS ${script})
  # Both of an .EXE's segments begin at offset 0.
  target_link_options(${target} PRIVATE -T ${script} $<$<BOOL:${arg_EXE}>:--no-check-sections>)
  if(arg_STACK_SIZE)
    target_link_options(${target} PRIVATE --defsym=__stack_size=${arg_STACK_SIZE})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${BBSJOIN_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${PROJECT_BINARY_DIR}/${file}
    BYPRODUCTS ${PROJECT_BINARY_DIR}/${file}
    COMMENT "Making ${file}")
endfunction()

# The run-time's proof and probe, and the test helpers that type keys and read the screen.
bbsjoin_dos_program(HELLO SOURCES tests/dosbox/hello.cpp)
bbsjoin_dos_program(KEYS SOURCES tests/dosbox/keys.cpp)
bbsjoin_dos_program(SCREEN SOURCES tests/dosbox/screen.cpp)
# Raises a Ctrl-C, a Ctrl-Break or a critical error in the middle of the next program's DOS
# calls, which DOSBox cannot otherwise produce.
bbsjoin_dos_program(TRAP SOURCES tests/dosbox/trap.cpp)
# The line-end searches, counted runs and copy as BBSJOIN.EXE runs them, against the byte-wise
# reference (tests/dosbox/e2e_dos_runtime.py).
bbsjoin_dos_program(LINES SOURCES tests/dosbox/line_end_check.cpp)
target_include_directories(lines PRIVATE ${PROJECT_SOURCE_DIR})
# The benchmark's floor: a block copy in 32 KiB reads and writes (bench/dosbox_join).
bbsjoin_dos_program(BCOPY SOURCES bench/dos_block_copy.cpp)

# Tests: every tests/dosbox/e2e_*.py runs the .COM programs under DOSBox (tests/dosbox.py).
enable_testing()
set(BBSJOIN_PYTHON /usr/bin/python3 CACHE FILEPATH "Python for the DOSBox tests")
# The Linux build whose joins BBSJOIN.EXE's must match (the test script builds it first).
set(BBSJOIN_HOST_BBSJOIN ${PROJECT_SOURCE_DIR}/build/bbsjoin CACHE FILEPATH
  "The Linux build's bbsjoin, with its bbscmd beside it")
file(GLOB dos_e2e_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/dosbox/e2e_*.py)
foreach(script ${dos_e2e_tests})
  get_filename_component(test_name ${script} NAME_WE)
  add_test(NAME ${test_name} COMMAND ${BBSJOIN_PYTHON} ${script})
  set_tests_properties(${test_name} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "BBSJOIN_DOS_BUILD_DIR=${PROJECT_BINARY_DIR};BBSJOIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};\
BBSJOIN_CORPUS_DIR=${PROJECT_SOURCE_DIR}/../shared/corpus;\
BBSJOIN_HOST_BBSJOIN=${BBSJOIN_HOST_BBSJOIN};CMAKE_COMMAND=${CMAKE_COMMAND}")
endforeach()

# BBSJOIN.EXE: the program from the same sources as on the other systems, with the MS-DOS side
# of the platform layer and its buffers sized for its data segment. An .EXE, not a .COM: its
# code alone nearly fills a segment (BBSJOIN.map lists the parts).
bbsjoin_paths(dos_side_sources BBSJOIN_PLATFORM_SOURCES BBSJOIN_CONSOLE_SOURCES
  BBSJOIN_MSDOS_SOURCES BBSJOIN_MSDOS_RUNTIME_EXTRA_SOURCES)
bbsjoin_paths(bbsjoin_dos_sources BBSJOIN_LOGIC_SOURCES BBSJOIN_FRONT_MSDOS_SOURCES
  BBSJOIN_MSDOS_ENTRY_SOURCES)
list(APPEND bbsjoin_dos_sources ${PROJECT_SOURCE_DIR}/front/main.cpp ${dos_side_sources})
bbsjoin_dos_program(BBSJOIN EXE SOURCES ${bbsjoin_dos_sources})
target_include_directories(bbsjoin PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bbsjoin PRIVATE BBSJOIN_SMALL_SEGMENT=1
  BBSJOIN_VERSION="${PROJECT_VERSION}")
# Repeated instruction runs made into shared routines (LLVM's machine outliner, run a second
# time over its own result): half a kilobyte less code in a segment that is all but full. At
# the link, a call is inlined only where the inliner expects the code to shrink (a threshold
# below -Oz's 5): 120 bytes less.
target_link_options(bbsjoin PRIVATE -Map=${PROJECT_BINARY_DIR}/BBSJOIN.map
  "SHELL:-mllvm -enable-machine-outliner=always" "SHELL:-mllvm -machine-outliner-reruns=1"
  "SHELL:-mllvm -inline-threshold=-5")
# PROBE.COM: the MS-DOS side of the platform layer step by step, for its test under DOSBox.
bbsjoin_dos_program(PROBE SOURCES tests/dosbox/probe.cpp ${dos_side_sources})
target_include_directories(probe PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(probe PRIVATE BBSJOIN_SMALL_SEGMENT=1)

# The release zip: BBSJOIN.EXE and README.TXT (packaging/dos/README.TXT with CR LF line ends),
# both with 8.3 names.
set(dos_zip_name bbsjoin-${PROJECT_VERSION}-dos.zip)
set(dos_zip_dir ${PROJECT_BINARY_DIR}/package)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${dos_zip_name}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${dos_zip_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/BBSJOIN.EXE ${dos_zip_dir}/
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT
          -DOUT=${dos_zip_dir}/README.TXT -DVERSION=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${dos_zip_dir} ${CMAKE_COMMAND} -E tar cf
          ${PROJECT_BINARY_DIR}/${dos_zip_name} --format=zip BBSJOIN.EXE README.TXT
  DEPENDS bbsjoin packaging/dos/README.TXT cmake/dos_text.cmake
  COMMENT "Packing ${dos_zip_name}")
add_custom_target(package_dos DEPENDS ${PROJECT_BINARY_DIR}/${dos_zip_name})
