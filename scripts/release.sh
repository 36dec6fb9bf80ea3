#!/usr/bin/env bash
# Installs what building needs, builds the Release plug-in in its three formats and the offline
# tool, installs them for the current user and renders the built-in demo in every analysis mode
# into out/ (for a system-wide install, scripts/package.sh builds a Debian package):
#   VST3        ~/.vst3/Orvanta Zelto Meter.vst3
#   LV2         ~/.lv2/orvanta-zelto-meter.lv2
#   Standalone  ~/.local/bin/orvanta-zelto-meter
#   tool        ~/.local/bin/zelto-snapshot
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh build

jobs="${ZELTO_JOBS:-$(nproc)}"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZELTO_TESTS=OFF -DZELTO_LTO=ON
cmake --build build-release -j "$jobs" --target OrvantaZeltoMeter_VST3 zelto_lv2_bundle \
    OrvantaZeltoMeter_Standalone zelto-snapshot zelto_package_files

artefacts=build-release/OrvantaZeltoMeter_artefacts/Release

install_bundle() {
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed: $2/$(basename "$1")"
}

install_bundle "$artefacts/VST3/Orvanta Zelto Meter.vst3" "$HOME/.vst3"
# An earlier version's bundle, named with spaces, would offer the same plug-in twice.
rm -rf "$HOME/.lv2/Orvanta Zelto Meter.lv2"
install_bundle build-release/lv2/orvanta-zelto-meter.lv2 "$HOME/.lv2"

mkdir -p "$HOME/.local/bin"
install -m 755 "$artefacts/Standalone/Orvanta Zelto Meter" "$HOME/.local/bin/orvanta-zelto-meter"
install -m 755 build-release/tools/zelto-snapshot "$HOME/.local/bin/zelto-snapshot"
echo "Installed: $HOME/.local/bin/orvanta-zelto-meter"
echo "Installed: $HOME/.local/bin/zelto-snapshot"

# Manual pages where man finds them for programs in ~/.local/bin, and the README they refer to.
mkdir -p "$HOME/.local/share/man/man1" "$HOME/.local/share/doc/orvanta-zelto-meter"
install -m 644 build-release/packaging/zelto-snapshot.1.gz build-release/packaging/orvanta-zelto-meter.1.gz \
    "$HOME/.local/share/man/man1/"
install -m 644 README.md "$HOME/.local/share/doc/orvanta-zelto-meter/"
echo "Installed: $HOME/.local/share/man/man1/zelto-snapshot.1.gz, orvanta-zelto-meter.1.gz"

# The built-in demo through every analysis mode, as PNG files in out/.
build-release/tools/zelto-snapshot --out out
echo "Rendered: $(ls out/*.png | tr '\n' ' ')"
