#!/usr/bin/env bash
# Installs what building needs, builds the Release plug-in in its three formats and the offline
# tool, installs them for the current user and renders the built-in demo in every analysis mode
# into out/ (for a system-wide install, scripts/package.sh builds a Debian package: use one or
# the other, never both):
#   VST3        ~/.vst3/Orvanta Zelto Meter.vst3
#   LV2         ~/.lv2/orvanta-zelto-meter.lv2
#   Standalone  ~/.local/bin/orvanta-zelto-meter
#   tool        ~/.local/bin/zelto-snapshot
#   and their manual pages and the README in ~/.local/share
#
#   ./scripts/release.sh              build and install
#   ./scripts/release.sh --uninstall  remove everything it installs
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything the install writes, and so everything the uninstall removes.
installed=(
    "$HOME/.vst3/Orvanta Zelto Meter.vst3"
    "$HOME/.lv2/orvanta-zelto-meter.lv2"
    "$HOME/.local/bin/orvanta-zelto-meter"
    "$HOME/.local/bin/zelto-snapshot"
    "$HOME/.local/share/man/man1/zelto-snapshot.1.gz"
    "$HOME/.local/share/man/man1/orvanta-zelto-meter.1.gz"
    "$HOME/.local/share/doc/orvanta-zelto-meter"
)

case "${1:-}" in
    "") ;;
    --uninstall)
        for path in "${installed[@]}"; do
            [ -e "$path" ] && rm -rf "$path" && echo "Removed: $path"
        done
        exit 0
        ;;
    *) echo "usage: release.sh [--uninstall]" >&2; exit 2 ;;
esac

# A copy for the user beside the package's would offer each plug-in twice, and a host could
# mix one copy's code with the other's editor.
if dpkg-query -W -f '${Status}' orvanta-zelto-meter 2>/dev/null | grep -q "install ok installed"; then
    echo "The Debian package orvanta-zelto-meter is installed system-wide: a second copy for this" >&2
    echo "user would load beside it. Keep the package (scripts/package.sh updates it), or remove" >&2
    echo "it first: sudo apt remove orvanta-zelto-meter" >&2
    exit 1
fi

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
