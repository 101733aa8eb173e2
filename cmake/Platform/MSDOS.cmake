# MS-DOS as CMake's target system (cmake/msdos-i386.cmake): programs are linked as ELF files
# (name.elf) and turned into .COM files by cmake/msdos_build.cmake.
set(CMAKE_EXECUTABLE_SUFFIX ".elf")
set(CMAKE_STATIC_LIBRARY_PREFIX "lib")
set(CMAKE_STATIC_LIBRARY_SUFFIX ".a")
set(CMAKE_FIND_LIBRARY_PREFIXES "lib")
set(CMAKE_FIND_LIBRARY_SUFFIXES ".a")
