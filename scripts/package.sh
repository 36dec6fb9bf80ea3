#!/usr/bin/env bash
# Builds the Debian package for a system-wide install: the Release plug-ins (VST3 in /usr/lib/vst3,
# LV2 in /usr/lib/lv2), the standalone program and zelto-snapshot in /usr/bin, with their manual
# pages, desktop entry, icon and AppStream metadata. Prints the package's path; install it with
#   sudo apt install ./build-package/package/orvanta-zelto-meter_<version>-1_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh build

jobs="${ZELTO_JOBS:-$(nproc)}"

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DZELTO_TESTS=OFF -DZELTO_LTO=ON
cmake --build build-package -j "$jobs"
cpack --config build-package/CPackConfig.cmake -B build-package/package
ls build-package/package/*.deb
