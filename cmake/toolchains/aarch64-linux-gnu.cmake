# Cross-building for arm64 Linux from an x86-64 Debian machine: Debian's cross compiler, the
# libraries of its arm64 packages (multiarch), and qemu-user to run what was built (tests, JUCE's
# LV2 helper). On an arm64 machine none of this is needed: configure as usual.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs come from the build machine; libraries and headers from the arm64 packages only.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# The programs run on the arm64 packages' own loader and C library (/lib/ld-linux-aarch64.so.1),
# not with the cross compiler's copy (-L /usr/aarch64-linux-gnu): that one is another build of the
# C library, and a loader from one build with the library of another corrupts the threads' stack
# lists (the first pthread_create then spins for ever).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# Debian installs JUCE's CMake package under the build machine's library folder; its helper
# (juceaide) is built for and run on the build machine.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "JUCE's CMake package")
