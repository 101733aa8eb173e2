# The program's sources, a list a folder, for the builds of every system to put together (the top
# CMakeLists.txt, cmake/msdos_build.cmake, tests/CMakeLists.txt). A file is in a build because a
# list here names it, never because of its name. Paths are relative to the source tree.

# The CPU kernels' side (kernels/<side>/line_scan_impl.h), chosen by the target's processor and
# put on the include path: the 386's string instructions for MS-DOS, SSE2 on x86-64, the
# portable side elsewhere.
set(BBSJOIN_MSDOS_KERNEL i386)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(BBSJOIN_KERNEL sse2)
else()
  set(BBSJOIN_KERNEL portable)
endif()

# The layers above the platform, the same on every system (their programs' main.cpp apart).
set(BBSJOIN_STRUTIL_SOURCES strutil/strutil.cpp)
set(BBSJOIN_RULES_SOURCES rules/join.cpp rules/line_reader.cpp rules/line_rules.cpp
  rules/listing_kind.cpp rules/survey.cpp)
# The reference join the tests and the fuzz target hold the rules' fast paths to.
set(BBSJOIN_RULES_REFERENCE_SOURCES rules/reference_join.cpp)
set(BBSJOIN_AREA_SOURCES area/area.cpp area/change_check.cpp area/complete.cpp
  area/file_source.cpp area/join_entries.cpp area/keep_listing.cpp area/left_over.cpp
  area/new_listing.cpp area/new_listing_sink.cpp area/replace.cpp
  area/run_lock.cpp area/run_state.cpp)
set(BBSJOIN_FRONT_SOURCES front/batch.cpp front/batch_area.cpp front/batch_log.cpp
  front/batch_plan.cpp front/batch_walk.cpp front/options.cpp front/run.cpp)
# The dry run's look at the entries a join changes (whole lines wrapped at the terminal's width,
# where BBSJOIN.EXE's code segment has room for none) and the options of code pages and
# colour (which MS-DOS does without).
set(BBSJOIN_FRONT_HOSTED_SOURCES front/display_options.cpp front/entry_preview.cpp)
set(BBSJOIN_FRONT_MSDOS_SOURCES front/display_options_small.cpp front/entry_preview_small.cpp)
set(BBSJOIN_LOGIC_SOURCES ${BBSJOIN_STRUTIL_SOURCES} ${BBSJOIN_RULES_SOURCES}
  ${BBSJOIN_AREA_SOURCES} ${BBSJOIN_FRONT_SOURCES})

# The platform layer: the interfaces' own code and the console logic, on every system.
set(BBSJOIN_PLATFORM_SOURCES platform/dir_search.cpp platform/display.cpp
  platform/environment.cpp platform/error.cpp platform/exec.cpp platform/out_of_memory.cpp
  platform/runerror.cpp)
set(BBSJOIN_CONSOLE_SOURCES platform/console/cp437.cpp platform/console/key_decoder.cpp
  platform/console/line_editor.cpp platform/console/screen_text.cpp
  platform/console/typed_key.cpp)
# What POSIX and Windows share: threads and exceptions, and text shown in UTF-8 from any code
# page.
set(BBSJOIN_HOSTED_SOURCES platform/hosted/directory_reason.cpp platform/hosted/display.cpp
  platform/hosted/errno_table.cpp platform/hosted/guarded_step.cpp platform/hosted/run_log.cpp
  platform/hosted/write_behind.cpp)
# Each system's side.
set(BBSJOIN_POSIX_SOURCES platform/byte_names.cpp platform/posix/batch_signals.cpp platform/posix/console.cpp
  platform/posix/dir_calls.cpp platform/posix/display.cpp platform/posix/dir_lock.cpp platform/posix/dir_search.cpp
  platform/posix/directory.cpp platform/posix/environment.cpp platform/posix/error.cpp
  platform/posix/exec.cpp platform/posix/file.cpp platform/posix/file_identity.cpp
  platform/posix/rename.cpp platform/posix/run_log.cpp platform/posix/worker_thread.cpp platform/posix/write_all.cpp)
set(BBSJOIN_WIN32_SOURCES platform/win32/batch_signals.cpp platform/win32/console.cpp
  platform/win32/dir_lock.cpp platform/win32/dir_search.cpp platform/win32/directory.cpp
  platform/win32/display.cpp platform/win32/environment.cpp platform/win32/error.cpp
  platform/win32/exec.cpp platform/win32/file.cpp platform/win32/file_identity.cpp
  platform/win32/long_path.cpp platform/win32/rename.cpp platform/win32/run_log.cpp
  platform/win32/wide_name.cpp
  platform/win32/worker_thread.cpp platform/win32/write_all.cpp)
# Linked into bbsjoin.exe itself: its manifest.
set(BBSJOIN_WIN32_RESOURCES platform/win32/bbsjoin.rc)
# The MS-DOS side: its decisions in plain C++ (which the unit tests run on any host) and its
# DOS calls; the program's entry apart, since the DOS probe has an entry of its own.
set(BBSJOIN_MSDOS_PURE_SOURCES platform/msdos/decisions.cpp)
set(BBSJOIN_MSDOS_SOURCES ${BBSJOIN_MSDOS_PURE_SOURCES} platform/byte_names.cpp
  platform/msdos/batch_signals.cpp
  platform/msdos/console.cpp platform/msdos/display.cpp platform/msdos/dir_lock.cpp platform/msdos/dir_search.cpp
  platform/msdos/directory.cpp platform/msdos/environment.cpp platform/msdos/error.cpp
  platform/msdos/exec.cpp platform/msdos/file.cpp platform/msdos/file_blocks.cpp
  platform/msdos/file_identity.cpp
  platform/msdos/guarded_step.cpp platform/msdos/rename.cpp platform/msdos/run_log.cpp
  platform/msdos/services.cpp
  platform/msdos/write_all.cpp platform/msdos/write_behind.cpp)
set(BBSJOIN_MSDOS_ENTRY_SOURCES platform/msdos/program.cpp)
# The MS-DOS run-time every DOS program links, and what the joiner's programs add to it. The
# byte routines and the heap are plain C++ as well, for the unit tests.
set(BBSJOIN_MSDOS_RUNTIME_PURE_SOURCES platform/msdos/runtime/freestanding.cpp
  platform/msdos/runtime/small_heap.cpp)
set(BBSJOIN_MSDOS_RUNTIME_SOURCES platform/msdos/runtime/start.S platform/msdos/runtime/intr.S
  platform/msdos/runtime/runtime.cpp ${BBSJOIN_MSDOS_RUNTIME_PURE_SOURCES})
set(BBSJOIN_MSDOS_RUNTIME_EXTRA_SOURCES platform/msdos/runtime/libc.cpp
  platform/msdos/runtime/jump.S)

# Unit tests, beside the code they test: those every host runs, and each system's own.
set(BBSJOIN_UNIT_TESTS strutil/strutil_test.cpp kernels/line_scan_test.cpp rules/join_test.cpp
  rules/line_rules_test.cpp rules/listing_kind_test.cpp rules/survey_test.cpp area/change_check_test.cpp
  area/complete_test.cpp area/file_source_test.cpp area/left_over_test.cpp area/replace_test.cpp
  area/run_state_test.cpp
  front/batch_test.cpp front/options_test.cpp platform/dir_search_test.cpp
  platform/environment_test.cpp platform/error_test.cpp platform/exec_test.cpp
  platform/display_test.cpp platform/guarded_step_test.cpp platform/out_of_memory_test.cpp
  platform/runerror_test.cpp platform/console/cp437_test.cpp
  platform/console/key_decoder_test.cpp platform/console/line_editor_test.cpp
  platform/console/screen_text_test.cpp platform/console/typed_key_test.cpp
  platform/hosted/write_behind_test.cpp)
# The MS-DOS side's plain C++, tested on the host with the sources above.
set(BBSJOIN_MSDOS_UNIT_TESTS platform/msdos/decisions_test.cpp
  platform/msdos/runtime/freestanding_test.cpp platform/msdos/runtime/small_heap_test.cpp)
set(BBSJOIN_POSIX_UNIT_TESTS area/join_entries_process_test.cpp area/replace_comspec_test.cpp
  platform/posix/dir_lock_test.cpp platform/posix/dir_search_test.cpp
  platform/posix/environment_test.cpp platform/posix/error_test.cpp platform/posix/exec_test.cpp
  platform/posix/worker_thread_test.cpp)
set(BBSJOIN_WIN32_UNIT_TESTS platform/win32/platform_test.cpp)

# The command processor (POSIX only).
set(BBSCMD_SOURCES cmdproc/command_line.cpp cmdproc/commands.cpp cmdproc/dir_calls.cpp
  cmdproc/wildcard.cpp)
set(BBSCMD_UNIT_TESTS cmdproc/command_line_test.cpp cmdproc/commands_test.cpp
  cmdproc/wildcard_test.cpp)

# `out` = each of the lists named after it, with the source tree's path in front.
function(bbsjoin_paths out)
  set(paths)
  foreach(list ${ARGN})
    list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE part)
    list(APPEND paths ${part})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
