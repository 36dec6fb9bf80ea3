#!/usr/bin/env bash
# The standalone program on a virtual display: it starts without an audio device, opens its
# window with the editor, draws the first frame that the committed REFERENCE holds, pixel for
# pixel, and quits cleanly when asked (SIGINT, as Ctrl+C in a terminal does). The Windows
# program's test compares its own first frame with the same REFERENCE.
#
#   standalone_test.sh PROGRAM REFERENCE [EMULATOR...]
#
# A program built for another processor runs through the EMULATOR. A machine with an audio input
# shows that input instead of the first frame without one: the test runs where there is none.
set -euo pipefail

program="$1"
reference="$2"
shift 2
emulator=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
xvfb=""
app=""

# JACK's client library keeps a metadata database in /dev/shm, shared by all of the user's
# programs; an emulated program would leave it in its own processor's format, which the user's
# native programs then refuse. One it made is removed; one that was there is left alone.
jack_db="/dev/shm/jack_db-$(id -u)"
remove_jack_db=""
if [ ${#emulator[@]} -gt 0 ] && [ ! -e "$jack_db" ]; then
    remove_jack_db=yes
fi

cleanup() {
    [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "$remove_jack_db" ] && rm -rf "$jack_db"
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

# A home of its own, so that the program's settings file lands here.
HOME="$work" "${emulator[@]}" "$program" >"$work/program.log" 2>&1 &
app=$!

# The window holds the editor once it has at least the editor's default size, 700 x 450 (a new
# window starts smaller and grows when the editor is put in).
shown=""
width=0
height=0
for _ in $(seq 1 300); do
    line="$(xwininfo -root -tree 2>/dev/null | grep '"Orvanta Zelto Meter"' | head -n 1 || true)"
    size="$(echo "$line" | grep -o -E '[0-9]+x[0-9]+\+' | head -n 1 | tr -d '+' || true)"
    if [ -n "$size" ]; then
        width="${size%x*}"
        height="${size#*x}"
        if [ "$width" -ge 700 ] && [ "$height" -ge 450 ]; then
            shown=yes
            break
        fi
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done

if [ -z "$shown" ]; then
    echo "no window of at least 700 x 450 appeared (last seen: ${width} x ${height})"
    cat "$work/program.log"
    exit 1
fi

# The first frame, once the editor has drawn it (the meter's black instead of the window's grey)
# and the window has settled.
id="$(xwininfo -root -tree | grep '"Orvanta Zelto Meter"' | head -n 1 | awk '{print $1}')"
for _ in $(seq 1 100); do
    xwd -silent -id "$id" -out "$work/window.xwd"
    [ "$(python3 "$here/meter_pixels.py" "$work/window.xwd" 28 | cut -d ' ' -f 1)" = drawn ] && break
    sleep 0.2
done
sleep 1
xwd -silent -id "$id" -out "$work/window.xwd"
if ! python3 "$here/compare_pictures.py" "$work/window.xwd" "$reference" 0; then
    ffmpeg -loglevel error -y -i "$work/window.xwd" "$PWD/standalone-first-frame.png" || true
    echo "the first frame differs from $reference; this one is kept in $PWD/standalone-first-frame.png"
    exit 1
fi

kill -INT "$app"
status=0
for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    echo "the program did not quit within 10 s"; cat "$work/program.log"; exit 1
fi
wait "$app" || status=$?
app=""

if [ "$status" -ne 0 ]; then
    echo "the program quit with status $status"; cat "$work/program.log"; exit 1
fi
echo "window of ${width} x ${height} shown, quit cleanly"
