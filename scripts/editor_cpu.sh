#!/usr/bin/env bash
# The editor's cost on screen: the standalone program on a virtual display (Xvfb) with a JACK
# server on the dummy driver and pink noise at -20 dBFS RMS playing into its inputs. For each
# size and mode (clicked on its button) it prints the share of one core its message thread takes
# over SECONDS (10 by default) and the X server's share beside it; then the same with the noise
# stopped (the host stopped) once the meters have settled; last, both with the window minimised.
# Outside CI.
#
#   ./scripts/editor_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
./scripts/setup.sh
jobs="${ZELTO_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target OrvantaZeltoMeter_Standalone zelto_jack_tone zelto_window_state >/dev/null

program="build/OrvantaZeltoMeter_artefacts/Release/Standalone/Orvanta Zelto Meter"
tone="build/tests/zelto_jack_tone"
window_state="build/tests/zelto_window_state"
modes=(Spectrum Low High Stereo Amplitude BPM)
. tests/host/virtual_session.sh

# Clock ticks a thread (or, with the process id twice, the process's main thread) has run: user
# and system time, the 14th and 15th fields, counted after the name in parentheses (which may
# hold spaces).
ticks() {
    sed 's/^.*) //' "/proc/$1/task/$2/stat" | awk '{ print $12 + $13 }'
}

# Share of one core the program's message thread and the X server take over the interval.
measure() {
    local app="$1" server="$2"
    local a0 x0 a1 x1 hz
    hz="$(getconf CLK_TCK)"
    a0="$(ticks "$app" "$app")"
    x0="$(ticks "$server" "$server")"
    sleep "$seconds"
    a1="$(ticks "$app" "$app")"
    x1="$(ticks "$server" "$server")"
    awk -v a="$((a1 - a0))" -v x="$((x1 - x0))" -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%6.1f %% %6.1f %%", 100 * a / hz / s, 100 * x / hz / s }'
}

start_display 2560x1600x24
server="$display_pid"
start_jack "zelto-editor-cpu-$$"

"$tone" pink 0.1 >"$work/tone.log" 2>&1 &
noise=$!
pids+=("$noise")
wait_for "the noise does not play" grep -q playing "$work/tone.log"

home="$work/home"
choose_tone_as_input "$home"

"$window_state" prepare
HOME="$home" "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
window() { xdotool search --name '^Orvanta Zelto Meter$' | head -n 1; }
wait_for "no window" window
sleep 2

# The window holds a 28-pixel bar above the editor; the mode buttons sit 25 pixels above the
# editor's bottom edge, 80 pixels apart from x = 5.
bar=28
run() {
    local width="$1" height="$2" state="$3"
    # On screen whole: a part beyond the screen's edge is never painted.
    xdotool windowmove --sync "$(window)" 0 0 2>/dev/null || true
    xdotool windowsize --sync "$(window)" "$width" "$((height + bar))" 2>/dev/null || true
    sleep 1
    for mode in 0 1 2 3 4 5; do
        xdotool mousemove --window "$(window)" $((45 + 80 * mode)) $((bar + height - 15)) click 1
        sleep 2
        printf '%-10s %4dx%-5d %-9s %s\n' "$state" "$width" "$height" "${modes[$mode]}" "$(measure "$app" "$server")"
    done
}

printf '%-10s %-10s %-9s %8s %8s\n' state size mode editor "X server"
for size in 700x450 1920x1080; do
    run "${size%x*}" "${size#*x}" playing
done

kill -TERM "$noise"
sleep 5
for size in 700x450 1920x1080; do
    run "${size%x*}" "${size#*x}" stopped
done

# The program's own share with its window minimised (marked so as a window manager would): what
# is left without the editor's drawing.
"$window_state" "$(window)" iconic
sleep 2
printf '%-10s %-10s %-9s %s\n' stopped minimised - "$(measure "$app" "$server")"
"$tone" pink 0.1 >"$work/tone2.log" 2>&1 &
pids+=($!)
wait_for "the noise does not play" grep -q playing "$work/tone2.log"
mapfile -t inputs < <(jack_lsp | grep -v -e '^zelto-tone' -e '^system')
jack_connect zelto-tone:out_1 "${inputs[0]}"
jack_connect zelto-tone:out_2 "${inputs[1]}"
sleep 2
printf '%-10s %-10s %-9s %s\n' playing minimised - "$(measure "$app" "$server")"
