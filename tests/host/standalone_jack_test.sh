#!/usr/bin/env bash
# The standalone program with an audio device, as a user meets it: a JACK server (dummy driver),
# a client that plays a 1 kHz sine at -6 dBFS, and the program started with that client chosen as
# its input (as a device chosen in an earlier run is kept). Without a click or a settings change,
# its main meter shows what the offline tool shows for the same signal; nothing is muted, and the
# choice is still there after it quits. Minimised, it paints nothing; shown again, it shows the
# readings of the moment. Started once more without the tone and without a device, its editor is
# drawn from the first frame.
#
#   standalone_jack_test.sh PROGRAM TONE_CLIENT SNAPSHOT_TOOL WINDOW_STATE_TOOL
set -euo pipefail

program="$1"
tone="$2"
snapshot="$3"
window_state="$4"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_session.sh"

start_display 1280x1024x24
start_jack "zelto-standalone-$$"

"$tone" 1000 0.5 >"$work/tone.log" 2>&1 &
tone_pid=$!
pids+=("$tone_pid")
wait_for "the tone does not play" grep -q playing "$work/tone.log"

# The device a user chose in an earlier run: JACK, the tone's client as input.
home="$work/home"
settings="$home/.config/Orvanta Zelto Meter.settings"
choose_tone_as_input "$home" '  <VALUE name="shouldMuteInput" val="1"/>'

window_id() {
    xwininfo -root -tree 2>/dev/null | grep '"Orvanta Zelto Meter"' | grep -E '700x478' | head -n 1 | awk '{print $1}'
}

has_window() {
    [ -n "$(window_id)" ]
}

"$window_state" prepare
HOME="$home" "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
wait_for "no window" has_window
wait_for "the program's input is not connected to the tone" sh -c "jack_lsp -c | grep -A3 '^zelto-tone:out_1' | grep -q -v '^zelto-tone'"

# Long enough for the peak bar and the held line to settle.
sleep 3
xwd -silent -id "$(window_id)" -out "$work/live.xwd"
read -r drawn live solid <<<"$(python3 "$here/meter_pixels.py" "$work/live.xwd" 28)"

# The same signal through the offline tool: a second of silence is no part of it.
sox -n -r 48000 -c 2 -e float -b 32 "$work/tone.wav" synth 4 sine 1000 vol 0.5
"$snapshot" --mode spectrum --out "$work/offline" "$work/tone.wav"
read -r _ offline _ <<<"$(python3 "$here/meter_pixels.py" "$work/offline/tone-spectrum.png")"

echo "main meter's top: live $live, offline $offline ($drawn)"
[ "$drawn" = drawn ] || fail "the editor is not drawn"
[ "$live" != none ] || fail "the main meter shows nothing: is the input muted or not connected?"
[ $((live - offline)) -le 2 ] && [ $((offline - live)) -le 2 ] || fail "the main meter reads another level"

# Minimised, as a window manager marks a window (left mapped here, so that its pixels show
# whether the editor paints): the editor paints nothing while the tone stops, though its readings
# go on; shown again, it is painted with the readings of the moment (the bar fallen, the held
# line still there).
window="$(window_id)"
"$window_state" "$window" iconic
sleep 1
kill -TERM "$tone_pid"
sleep 3
xwd -silent -id "$window" -out "$work/minimised.xwd"
read -r _ minimised solid_minimised <<<"$(python3 "$here/meter_pixels.py" "$work/minimised.xwd" 28)"
"$window_state" "$window" normal
sleep 1
xwd -silent -id "$window" -out "$work/shown.xwd"
read -r _ shown solid_shown <<<"$(python3 "$here/meter_pixels.py" "$work/shown.xwd" 28)"
echo "main meter's solid bar: live $solid rows, minimised in silence $solid_minimised, shown again $solid_shown (top $shown)"
[ "$solid" -gt 100 ] || fail "the tone's solid bar is not there to fall"
# The bar as last painted before the window was minimised: a row or two from the live picture.
[ "$minimised" = "$live" ] && [ "$solid_minimised" -gt $((solid - 5)) ] || fail "the minimised editor was painted"
[ "$shown" = "$live" ] || fail "the held line is gone after the window shows again"
[ "$solid_shown" -lt 10 ] || fail "the editor shown again still shows the tone's bar"

kill -INT "$app"
wait "$app" || true
grep -q 'deviceType="JACK"' "$settings" || fail "the device was not kept"
grep -q 'audioInputDeviceName="zelto-tone"' "$settings" || fail "the input was not kept"
grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "the input is still marked muted"

# Without any device: the editor is still drawn whole from the start.
rm -rf "$home"
mkdir -p "$home"
kill -TERM "${pids[1]}"
HOME="$home" JACK_DEFAULT_SERVER=none "$program" >"$work/program2.log" 2>&1 &
pids+=($!)
wait_for "no window without a device" has_window
sleep 0.5
xwd -silent -id "$(window_id)" -out "$work/idle.xwd"
read -r drawn idle _ <<<"$(python3 "$here/meter_pixels.py" "$work/idle.xwd" 28)"
echo "without a device: $drawn, main meter's top $idle"
[ "$drawn" = drawn ] || fail "the editor is not drawn without a device"
