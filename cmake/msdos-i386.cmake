# Cross build for MS-DOS: real-mode tiny-model .COM programs for a 386 or later, compiled by
# clang as 16-bit code (-m16: 32-bit instructions with operand-size prefixes) and linked by
# lld with cmake/msdos.ld (see cmake/msdos_build.cmake). Everything linked must be compiled so:
# a 32-bit object (libgcc, compiler-rt) runs wrong in real mode, so the run-time is our own.
set(CMAKE_SYSTEM_NAME MSDOS)
set(CMAKE_SYSTEM_PROCESSOR i386)
# Platform/MSDOS.cmake.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Nothing links without our start-up and linker script: the compiler checks stop at objects.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Freestanding: no C library, no exceptions or RTTI (no unwinder), no thread-safe statics
# (no guard functions); one section per function so that --gc-sections drops what is unused.
# Three arguments in registers (-mregparm=3): in 16-bit code each pushed 32-bit argument costs
# an operand-size prefix, and BBSJOIN.EXE's code is 1.5 KB smaller so. The assembly routines
# take theirs on the stack and are declared regparm(0), but for msdos_intr, called most often,
# which takes them in registers too. Small structures are returned in
# registers (-freg-struct-return), among them the error value every file call returns.
# The header-only parts of the C++ library (string_view, span, optional, array, string and
# vector over operator new) work as they are, from the 32-bit multilib headers.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-threadsafe-statics -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections \
-mregparm=3 -freg-struct-return")
set(CMAKE_ASM_FLAGS_INIT "-m16")
