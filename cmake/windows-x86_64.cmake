# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# VILT_WINDOWS_PREFIX names the folder that holds Qt and the libraries built for Windows
# (scripts/windows/build.sh makes it); it is searched for libraries, headers and packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vilt_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vilt_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vilt_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vilt_triple}-windres)
set(CMAKE_AR ${_vilt_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_vilt_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VILT_WINDOWS_PREFIX AND DEFINED ENV{VILT_WINDOWS_PREFIX})
    set(VILT_WINDOWS_PREFIX "$ENV{VILT_WINDOWS_PREFIX}")
endif()
# Passed on to the small projects CMake builds while it checks the compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VILT_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_vilt_triple})
if(VILT_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${VILT_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
