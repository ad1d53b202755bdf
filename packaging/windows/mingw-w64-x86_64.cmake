# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, in its POSIX
# thread model (std::thread and std::mutex need it).
#
# The libraries built by scripts/windows are found through
# WAKUMOKO_WINDOWS_PREFIX (a -D setting or the environment variable), or
# through CMAKE_PREFIX_PATH. Qt's tools (moc, rcc, uic) are the host's:
# QT_HOST_PATH defaults to /usr. Programs built here run under Wine, so that
# ctest runs the tests there (wine.cmake).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WAKUMOKO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WAKUMOKO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WAKUMOKO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WAKUMOKO_MINGW_TRIPLE}-windres)

if(NOT WAKUMOKO_WINDOWS_PREFIX AND DEFINED ENV{WAKUMOKO_WINDOWS_PREFIX})
  set(WAKUMOKO_WINDOWS_PREFIX "$ENV{WAKUMOKO_WINDOWS_PREFIX}")
endif()
# try_compile() projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WAKUMOKO_WINDOWS_PREFIX)

# Headers, libraries and CMake packages come from MinGW's own tree
# (zlib, the C and C++ runtime) and from the prefix; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WAKUMOKO_MINGW_TRIPLE})
if(WAKUMOKO_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${WAKUMOKO_WINDOWS_PREFIX}")
  if(NOT "${WAKUMOKO_WINDOWS_PREFIX}" IN_LIST CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_PREFIX_PATH "${WAKUMOKO_WINDOWS_PREFIX}")
  endif()
  # pkg-config looks only at the Windows libraries' .pc files.
  set(ENV{PKG_CONFIG_LIBDIR}
    "${WAKUMOKO_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${WAKUMOKO_MINGW_TRIPLE}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's own Qt provides the tools that run at build time; its version
# must be the one of the Qt in the prefix.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR AND EXISTS /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# How the programs built here run under Wine lives apart (wine.cmake), so
# that tuning it leaves the cached libraries valid.
include("${CMAKE_CURRENT_LIST_DIR}/wine.cmake" OPTIONAL)
