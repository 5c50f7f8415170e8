# Cross-compiling for Windows with Debian's MinGW-w64 (posix threads, for std::thread); the
# toolchain file of each target sets CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(QDX_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${QDX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QDX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QDX_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${QDX_MINGW_TRIPLE}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${QDX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Prefixes handed in (CMAKE_PREFIX_PATH, such as the Qt that scripts/build-qt-mingw installs outside
# the compilers' root) are searched as roots of their own.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
