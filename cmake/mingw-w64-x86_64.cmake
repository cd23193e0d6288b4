# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VOXTRA_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers: std::thread and std::mutex need winpthreads.
set(CMAKE_C_COMPILER ${VOXTRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOXTRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VOXTRA_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# Windows headers and libraries come from the MinGW sysroot; packages we
# build ourselves come from CMAKE_PREFIX_PATH, which the root path must let in.
set(CMAKE_FIND_ROOT_PATH /usr/${VOXTRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Paths in CMAKE_PREFIX_PATH are taken as they are, not re-rooted under the
# sysroot, so a prefix anywhere on the build machine is found.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# Test programs (gtest_discover_tests, try_run) run under Wine.
find_program(VOXTRA_WINE NAMES wine wine64)
if(VOXTRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOXTRA_WINE})
endif()

# The same bytes wherever and whenever a program is built: no link time in
# the PE header, and no build machine's folders in the file names that reach
# a program (__FILE__, debug information).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
