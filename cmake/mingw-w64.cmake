# Cross build for 64-bit Windows with Debian's mingw-w64 compilers.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DQUORVEL_WINDOWS_PREFIX=$PWD/build-win/third-party/prefix
#
# QUORVEL_WINDOWS_PREFIX holds the libraries built for Windows by
# scripts/third-party-windows/build.sh; scripts/cross-build-windows.sh does all of it.
#
# The -posix compilers are required: the -win32 ones have no std::thread or
# std::mutex. Programs are linked fully static so that they need no DLL of the
# compiler's (libwinpthread, libstdc++). Tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_TRIPLE}-windres)

# Libraries and headers come only from the mingw tree and the third-party
# prefix, never from the build machine's own /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_TRIPLE} ${QUORVEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and test discovery start every test program through wine, in a wine
# prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh --prefix
    ${CMAKE_BINARY_DIR}/wine)
