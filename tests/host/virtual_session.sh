# Sourced by the scripts that run the standalone program on a virtual display (Xvfb) beside a
# JACK server on the dummy driver. Gives them a temporary folder `work`, the list `pids` of the
# processes stopped at exit, `fail MESSAGE` (prints the logs in `work` and exits 1),
# `wait_for WHAT COMMAND...`, `start_display SCREEN` (sets DISPLAY and `display_pid`) and
# `start_jack NAME` (sets JACK_DEFAULT_SERVER) and `choose_tone_as_input HOME [LINES]`.

work="$(mktemp -d)"
pids=()

# Each process is given up to three seconds to end on its own: a JACK server killed outright
# leaves its entry in the shared-memory registry, and a few dozen such entries keep any later
# server from starting ("Too many servers already active").
running() {
    for pid in "${pids[@]}"; do
        kill -0 "$pid" 2>/dev/null && return 0
    done
    return 1
}

cleanup() {
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for _ in $(seq 1 60); do
        running || break
        sleep 0.05
    done
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        echo "--- $log"
        tail -n 20 "$log"
    done
    exit 1
}

wait_for() {
    local what="$1"
    shift
    for _ in $(seq 1 200); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "$what"
}

# Kept as it is between clients (an X server resets when its last client leaves): what one client
# sets up, such as a property name, is there for the next.
start_display() {
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1" 3>"$work/display" 2>"$work/xvfb.log" &
    display_pid=$!
    pids+=("$display_pid")
    wait_for "no virtual display" test -s "$work/display"
    export DISPLAY=":$(cat "$work/display")"
}

start_jack() {
    export JACK_DEFAULT_SERVER="$1"
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    wait_for "no JACK server" jack_lsp
}

# The settings of a user who chose, in an earlier run, JACK with the tone's client as the
# standalone program's input, in the home folder HOME; LINES go into them as well.
choose_tone_as_input() {
    mkdir -p "$1/.config"
    cat >"$1/.config/Orvanta Zelto Meter.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName="zelto-tone"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512" audioDeviceInChans="11"/>
  </VALUE>
${2:-}
</PROPERTIES>
XML
}
