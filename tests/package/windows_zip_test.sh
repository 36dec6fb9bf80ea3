#!/usr/bin/env bash
# The zip a Windows user downloads: the bundle in the standard layout, the program, the licence and
# the read-me, nothing else; both binaries are 64-bit Windows code that imports only what every
# Windows has (the C++ runtime, its threads and zlib are linked in, so no DLL must lie beside them).
#
#   windows_zip_test.sh ZIP OBJDUMP
set -euo pipefail

zip="$1"
objdump="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

top="$(basename "$zip" .zip)"
expected="$top/
$top/LICENSE.txt
$top/Orvanta Zelto Meter.exe
$top/Orvanta Zelto Meter.vst3/
$top/Orvanta Zelto Meter.vst3/Contents/
$top/Orvanta Zelto Meter.vst3/Contents/x86_64-win/
$top/Orvanta Zelto Meter.vst3/Contents/x86_64-win/Orvanta Zelto Meter.vst3
$top/README-Windows.txt"
listed="$(unzip -Z1 "$zip")"
if [ "$listed" != "$expected" ]; then
    echo "the zip holds:"; echo "$listed"; echo "instead of:"; echo "$expected"; exit 1
fi

unzip -q "$zip" -d "$work"
# The system's own libraries, which every 64-bit Windows from 10 on has.
system='^(advapi32|comdlg32|dxgi|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|version|wininet|winmm|ws2_32|wsock32|dsound|setupapi|crypt32|opengl32|uuid|rpcrt4|comctl32|dwmapi|d2d1|dwrite|winhttp|iphlpapi|avrt|ksuser|mfplat|mfreadwrite|mfuuid)\.dll$'
for binary in "$work/$top/Orvanta Zelto Meter.exe" "$work/$top/Orvanta Zelto Meter.vst3/Contents/x86_64-win/Orvanta Zelto Meter.vst3"; do
    headers="$("$objdump" -p "$binary")"
    grep -q "^Magic.*20b" <<<"$headers" || { echo "$binary: not 64-bit Windows code"; exit 1; }
    others="$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | grep -v -E "$system" || true)"
    if [ -n "$others" ]; then
        echo "$(basename "$binary") needs libraries Windows does not have:"; echo "$others"; exit 1
    fi
done
grep -q "C:.Program Files.Common Files.VST3" "$work/$top/README-Windows.txt"
echo "the zip holds the bundle, the program, the licence and the read-me; both binaries stand alone"
