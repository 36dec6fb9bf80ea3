#!/usr/bin/env bash
# The standalone program's command line, answered without a display: --help and --version, a
# wrong argument, and a start where no window can be opened (one line and status 1, never a crash).
#
#   standalone_options_test.sh PROGRAM [EMULATOR...]
set -euo pipefail

program="$1"
shift
emulator=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# DISPLAY|ARGUMENTS|STATUS|STREAM|LINES|PATTERN: the program's exit status, and the stream that
# must hold LINES lines ("many": more than one) of which one matches PATTERN (grep -E); the other
# stream must stay empty.
while IFS='|' read -r display arguments status stream lines pattern; do
    read -r -a words <<<"$arguments"
    got=0
    if [ "$display" = none ]; then
        env -u DISPLAY HOME="$work" "${emulator[@]}" "$program" "${words[@]}" >"$work/out" 2>"$work/err" || got=$?
    else
        env DISPLAY="$display" HOME="$work" "${emulator[@]}" "$program" "${words[@]}" >"$work/out" 2>"$work/err" || got=$?
    fi
    other=err
    [ "$stream" = err ] && other=out
    problem=""
    [ "$got" = "$status" ] || problem="exit status $got, not $status"
    count="$(wc -l <"$work/$stream")"
    if [ "$lines" = many ]; then
        [ "$count" -gt 1 ] || problem="$problem; $count lines on std$stream"
    else
        [ "$count" = "$lines" ] || problem="$problem; $count lines on std$stream, not $lines"
    fi
    grep -q -E "$pattern" "$work/$stream" || problem="$problem; no line of std$stream matches /$pattern/"
    [ ! -s "$work/$other" ] || problem="$problem; std$other is not empty"
    if [ -n "$problem" ]; then
        echo "FAILED: DISPLAY=$display, arguments '$arguments': ${problem#; }"
        sed 's/^/  out: /' "$work/out"
        sed 's/^/  err: /' "$work/err"
        failed=1
    else
        echo "ok: DISPLAY=$display, arguments '$arguments': status $got"
    fi
done <<'CASES'
none|--help|0|out|many|^Usage: .* \[--help \| --version\]$
none|-h|0|out|many|^  --version +show the version$
none|--version|0|out|1|^Orvanta Zelto Meter [0-9]+\.[0-9]+\.[0-9]+$
none|--bogus --help|0|out|many|^Usage: 
none||1|err|1|: cannot open the display: DISPLAY is not set$
:999|--|2|err|1|: unknown argument --; see --help$
:999|--bogus|2|err|1|: unknown argument --bogus; see --help$
:999||1|err|1|: cannot open the display :999$
CASES

exit "$failed"
