#!/usr/bin/env bash
# The Debian package as a user and Debian's tools see it: built by cpack from this build, its
# contents where a Debian system wants them, lintian without errors, its metadata valid, its
# manual pages readable, its dependencies computed; and where the tests run as root it installs,
# lilv finds the LV2 plug-in and the VST3 lies in the system path, and it removes cleanly.
#
#   package_test.sh BUILD_DIRECTORY PLUGIN_URI VST3_BINARY [EMULATOR...]
#
# VST3_BINARY is the module's path within its bundle (its folder names the architecture). A package
# for another architecture is checked as far as this machine can: its programs run through the
# EMULATOR, and it is not installed.
set -euo pipefail

build="$1"
uri="$2"
vst3_binary="$3"
shift 3
emulator=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/*.deb)"
echo "package: $(basename "$deb")"

# Contents.
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; print substr($0, 6) }' >"$work/contents"
for path in \
    "./usr/lib/vst3/Orvanta Zelto Meter.vst3/$vst3_binary" \
    ./usr/lib/lv2/orvanta-zelto-meter.lv2/manifest.ttl \
    ./usr/lib/lv2/orvanta-zelto-meter.lv2/dsp.ttl \
    ./usr/lib/lv2/orvanta-zelto-meter.lv2/ui.ttl \
    ./usr/lib/lv2/orvanta-zelto-meter.lv2/orvanta-zelto-meter.so \
    ./usr/bin/orvanta-zelto-meter \
    ./usr/bin/zelto-snapshot \
    ./usr/share/man/man1/orvanta-zelto-meter.1.gz \
    ./usr/share/man/man1/zelto-snapshot.1.gz \
    ./usr/share/applications/audio.orvanta.ZeltoMeter.desktop \
    ./usr/share/icons/hicolor/scalable/apps/audio.orvanta.ZeltoMeter.svg \
    ./usr/share/metainfo/audio.orvanta.ZeltoMeter.metainfo.xml \
    ./usr/share/doc/orvanta-zelto-meter/copyright \
    ./usr/share/doc/orvanta-zelto-meter/changelog.Debian.gz \
    ./usr/share/doc/orvanta-zelto-meter/README.md; do
    grep -qxF "$path" "$work/contents" || fail "missing $path"
done
! grep -v -E '^\./usr/(bin|lib/vst3|lib/lv2|share/(man|applications|icons|metainfo|doc))(/|$)|^\./(usr/(lib|share)?/?)?$' "$work/contents" \
    || fail "files outside the expected directories"

# Dependencies come from the binaries (dpkg-shlibdeps), not from a hand-written list.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for library in libc6 libstdc++6 libfreetype6 libasound2 libsndfile1 libebur128-1 libexpat1; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

# lintian: no errors; warnings are listed (and explained in the README).
lintian "$deb" >"$work/lintian" 2>&1 || true
grep -v "running with root privileges" "$work/lintian" || true
! grep -q '^E:' "$work/lintian" || fail "lintian reports errors"

# Metadata and manual pages, from the extracted package.
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"
appstreamcli validate --no-net "$root/share/metainfo/audio.orvanta.ZeltoMeter.metainfo.xml" || fail "AppStream metadata"
desktop-file-validate "$root/share/applications/audio.orvanta.ZeltoMeter.desktop" || fail "desktop entry"
lv2_validate "$root"/lib/lv2/orvanta-zelto-meter.lv2/*.ttl >"$work/lv2" 2>&1
grep -q "Found 0 errors" "$work/lv2" || { cat "$work/lv2"; fail "lv2_validate"; }
for page in orvanta-zelto-meter zelto-snapshot; do
    warnings="$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
done
"${emulator[@]}" "$root/bin/zelto-snapshot" --version | grep -q "zelto-snapshot" || fail "zelto-snapshot does not run"

# Binaries stripped, for the package's architecture.
architecture="$(dpkg-deb -f "$deb" Architecture)"
echo "architecture: $architecture"
for binary in "$root/bin/zelto-snapshot" "$root/bin/orvanta-zelto-meter" "$root/lib/vst3/Orvanta Zelto Meter.vst3/$vst3_binary" \
    "$root/lib/lv2/orvanta-zelto-meter.lv2/orvanta-zelto-meter.so"; do
    description="$(file -b "$binary")"
    grep -q "stripped" <<<"$description" && ! grep -q "not stripped" <<<"$description" || fail "$binary is not stripped"
    case "$architecture" in
        amd64) grep -q "x86-64" <<<"$description" || fail "$binary is not for x86-64: $description" ;;
        arm64) grep -q "ARM aarch64" <<<"$description" || fail "$binary is not for arm64: $description" ;;
        *) fail "unexpected architecture $architecture" ;;
    esac
done

# Installed for real, where the tests may do that, the package is for this machine and it is not
# installed already.
if [ "$(id -u)" -eq 0 ] && [ "$architecture" = "$(dpkg --print-architecture)" ] \
    && ! dpkg -s orvanta-zelto-meter >/dev/null 2>&1; then
    dpkg -i "$deb" >"$work/install" 2>&1 || { cat "$work/install"; fail "dpkg -i"; }
    # The system's LV2 directory alone: a copy in the home directory must not count.
    LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"
    [ -f "/usr/lib/vst3/Orvanta Zelto Meter.vst3/$vst3_binary" ] || fail "VST3 not in /usr/lib/vst3"
    command -v orvanta-zelto-meter >/dev/null || fail "orvanta-zelto-meter not on the PATH"
    zelto-snapshot --measure-only >/dev/null || fail "installed zelto-snapshot does not run"
    dpkg -r orvanta-zelto-meter >"$work/remove" 2>&1 || fail "dpkg -r"
    ! LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF "$uri" || fail "the LV2 plug-in is still listed after removal"
    [ ! -e "/usr/lib/vst3/Orvanta Zelto Meter.vst3" ] || fail "the VST3 bundle is still there after removal"
    echo "installed, found and removed"
else
    echo "not installed: the tests do not run as root, the package is for another architecture, or it is installed already"
fi

[ "$failures" -eq 0 ]
