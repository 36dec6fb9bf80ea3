#!/usr/bin/env bash
# The Windows standalone program under Wine on a virtual display: it starts without an audio
# device, draws the same first frame as the Linux program (the committed reference, within the
# tolerance of a picture painted on another platform), quits when its window is closed, and keeps
# its settings where Windows programs keep theirs (%APPDATA%).
#
#   standalone_windows_test.sh PROGRAM REFERENCE TOLERANCE GLYPH_ALLOWANCE
#
# TOLERANCE and GLYPH_ALLOWANCE are the golden test's (compare_pictures.py says how they apply).
# WINEPREFIX names the Wine prefix to use, made beforehand.
set -euo pipefail

program="$1"
reference="$2"
tolerance="$3"
allowance="$4"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_session.sh"
start_display 1280x1024x24

settings_dir="$(winepath -u 'C:\users' 2>/dev/null)/$(id -un)/AppData/Roaming/Orvanta Zelto Meter"
rm -rf "$settings_dir"

# Wine's own errors go into the program's log, should it fail to start.
WINEDEBUG=fixme-all wine "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")

window_id() {
    xwininfo -root -tree 2>/dev/null | grep '"Orvanta Zelto Meter"' | head -n 1 | awk '{print $1}'
}

# The window holds the editor once it has the editor's default size and the editor has painted
# its first frame (the meter's black instead of the window's grey).
shown=""
for _ in $(seq 1 300); do
    id="$(window_id || true)"
    if [ -n "$id" ] && xwd -silent -id "$id" -out "$work/window.xwd" 2>/dev/null &&
        [ "$(python3 "$here/meter_pixels.py" "$work/window.xwd" 28 | cut -d ' ' -f 1)" = drawn ]; then
        shown=yes
        break
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
done

if [ -z "$shown" ]; then
    if ! kill -0 "$app" 2>/dev/null; then
        status=0
        wait "$app" || status=$?
        echo "the program ended with status $status"
    fi
    fail "no window with the editor drawn in it appeared"
fi

# A frame painted a moment later, when the window has settled.
sleep 1
xwd -silent -id "$id" -out "$work/window.xwd"
python3 "$here/compare_pictures.py" "$work/window.xwd" "$reference" "$tolerance" "$allowance" ||
    fail "the first frame differs from the Linux program's"

# Closing the window (Alt+F4 to Windows) quits the program.
xdotool key --window "$id" alt+F4 2>/dev/null
for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the program did not quit within 10 s of its window's closing"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the program quit with status $status"
[ -f "$settings_dir/Orvanta Zelto Meter.settings" ] || fail "no settings file in %APPDATA%\\Orvanta Zelto Meter"
echo "first frame drawn as on Linux, quit cleanly, settings kept in %APPDATA%"
