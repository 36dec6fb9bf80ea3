# Cross-building for 64-bit Windows from a Debian machine: Debian's MinGW-w64 compiler (the POSIX
# thread model, which C++ threads need), zlib from its MinGW package, and the libraries that
# scripts/windows_deps.sh builds from Debian's sources into ZELTO_WINDOWS_DEPS. Wine runs what was
# built (tests, JUCE's helpers). A native Windows build with MSVC or clang-cl needs none of this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The folder of libraries comes from the command line or the environment; CMake reads this file
# again for its own checks, and hands the variable on to them.
if(NOT ZELTO_WINDOWS_DEPS AND DEFINED ENV{ZELTO_WINDOWS_DEPS})
    set(ZELTO_WINDOWS_DEPS "$ENV{ZELTO_WINDOWS_DEPS}")
endif()
if(NOT ZELTO_WINDOWS_DEPS)
    message(FATAL_ERROR "Set ZELTO_WINDOWS_DEPS to the folder scripts/windows_deps.sh printed")
endif()
set(ZELTO_WINDOWS_DEPS "${ZELTO_WINDOWS_DEPS}" CACHE PATH "The Windows libraries built from Debian's sources")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELTO_WINDOWS_DEPS)

# Programs come from the build machine; libraries and headers only from MinGW's and ours.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ZELTO_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "${ZELTO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Debian installs JUCE's CMake package under the build machine's library folder; its helper
# (juceaide) is built for and run on the build machine.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "JUCE's CMake package")
