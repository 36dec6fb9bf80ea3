#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent and non-interactive; runs as root or
# through sudo.
#
#   setup.sh build   what building, installing and rendering need (the plug-ins, the standalone
#                    program, the offline tool, the Debian package)
#   setup.sh arm64   what building the arm64 programs on this machine needs (Debian's cross
#                    compiler, the libraries' arm64 packages, qemu-user to run them)
#   setup.sh windows what building the Windows programs on this machine needs (Debian's MinGW-w64
#                    cross compiler and zlib, what scripts/windows_deps.sh builds the other
#                    libraries with, Wine and a virtual display to run them)
#   setup.sh         all of these and what the tests, benchmarks and sanitizer builds need
set -euo pipefail

build_packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source
    libfftw3-dev libexpat1-dev libhwy-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev libsndfile1-dev libebur128-dev
    fonts-liberation2
)

test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils x11-apps python3
    lilv-utils jalv jackd2 lv2-dev sordi
    ffmpeg sox parallel fluidsynth timgm6mb-soundfont aubio-tools xdotool
    lintian appstream desktop-file-utils man-db file
    clang libclang-rt-14-dev
)

# The libraries the arm64 build links, as Debian's arm64 packages beside the machine's own.
arm64_libraries=(
    libfftw3-dev libexpat1-dev libhwy-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev libsndfile1-dev libebur128-dev libjpeg-dev libpng-dev
    libgtest-dev libbenchmark-dev
)
arm64_packages=(crossbuild-essential-arm64 qemu-user "${arm64_libraries[@]/%/:arm64}")

# The Windows libraries that Debian ships only as sources are built by scripts/windows_deps.sh,
# with dpkg-source to unpack them; GoogleTest is built from Debian's sources of it.
windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
    dpkg-dev googletest wine wine64 zip xvfb xauth x11-apps x11-utils xdotool ffmpeg python3
)

# An arm64 machine builds for itself: it needs no cross compiler and no emulator.
if [ "$(dpkg --print-architecture)" = arm64 ]; then
    arm64_packages=()
fi

case "${1:-all}" in
    build) packages=("${build_packages[@]}") ;;
    arm64) packages=("${build_packages[@]}" "${arm64_packages[@]}") ;;
    windows) packages=("${build_packages[@]}" "${windows_packages[@]}") ;;
    all) packages=("${build_packages[@]}" "${test_packages[@]}" "${arm64_packages[@]}" "${windows_packages[@]}") ;;
    *) echo "usage: setup.sh [build|arm64|windows]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
else
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# arm64 packages install beside the machine's own once dpkg knows the architecture.
if [[ " ${packages[*]} " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
