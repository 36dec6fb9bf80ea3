#!/usr/bin/env bash
# Builds the Debian package for a system-wide install: the Release plug-ins (VST3 in /usr/lib/vst3,
# LV2 in /usr/lib/lv2), the standalone program and zelto-snapshot in /usr/bin, with their manual
# pages, desktop entry, icon and AppStream metadata. Prints the package's path; install it with
#   sudo apt install ./build-package/package/orvanta-zelto-meter_<version>-1_<architecture>.deb
#
#   ./scripts/package.sh            for this machine's processor
#   ./scripts/package.sh --arm64    for arm64, cross-built on an x86-64 machine
#                                   (build-package-arm64/package/…_arm64.deb)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-package
toolchain=()
case "${1:-}" in
    "") ./scripts/setup.sh build ;;
    --arm64)
        ./scripts/setup.sh arm64
        build=build-package-arm64
        toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake)
        ;;
    *) echo "usage: package.sh [--arm64]" >&2; exit 2 ;;
esac

jobs="${ZELTO_JOBS:-$(nproc)}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELTO_TESTS=OFF -DZELTO_LTO=ON "${toolchain[@]}"
cmake --build "$build" -j "$jobs"
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
ls "$build"/package/*.deb

# The package and a copy for the user would offer each plug-in twice.
if [ -e "$HOME/.lv2/orvanta-zelto-meter.lv2" ] || [ -e "$HOME/.vst3/Orvanta Zelto Meter.vst3" ]; then
    echo "Before installing the package, remove the copy that scripts/release.sh installed for" >&2
    echo "this user: ./scripts/release.sh --uninstall" >&2
fi
