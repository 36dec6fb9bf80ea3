#!/usr/bin/env bash
# A file the user may not read is called what it is, not "not an audio file": run as a user
# without the right to read it (as root, the tool runs as nobody, since root reads everything).
#
#   unreadable_test.sh ZELTO_SNAPSHOT [EMULATOR...]
set -euo pipefail

tool="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

sox -R -n -r 48000 -c 2 "$work/locked.wav" synth 1 sine 1000
chmod 000 "$work/locked.wav"

# A copy of the tool where that user may run it, whoever owns the build.
cp "$tool" "$work/zelto-snapshot"
as_user=()
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

status=0
HOME="$work" "${as_user[@]}" "$@" "$work/zelto-snapshot" --measure-only "$work/locked.wav" >"$work/out" 2>"$work/err" || status=$?

expected="zelto-snapshot: $work/locked.wav: cannot be read: permission denied"
if [ "$status" != 1 ] || ! grep -q -F -x "$expected" "$work/err"; then
    echo "FAIL: status $status (not 1), standard error:"; cat "$work/err"
    echo "expected: $expected"
    exit 1
fi
grep -q '"error": "cannot be read: permission denied"' "$work/out" || { echo "FAIL: no report line"; cat "$work/out"; exit 1; }
echo "an unreadable file: '$expected', status 1, and its report line"
