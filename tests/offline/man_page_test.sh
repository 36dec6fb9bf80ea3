#!/usr/bin/env bash
# Every option that zelto-snapshot --help lists has its entry in the manual page, and every exit
# status too.
#
#   man_page_test.sh MANUAL_PAGE ZELTO_SNAPSHOT [EMULATOR...]
set -euo pipefail

page="$1"
shift
help="$(env -u DISPLAY "$@" --help)"
missing=0

options="$(sed -n -E 's/^  (-[-a-z]*).*/\1/p' <<<"$help")"
statuses="$(sed -n '/^Exit status:/,$p' <<<"$help" | sed -n -E 's/^  ([0-9]+) .*/\1/p')"
[ "$(wc -l <<<"$options")" -ge 10 ] || { echo "FAIL: too few options found in --help"; exit 1; }

for option in $options; do
    escaped="${option//-/\\-}"
    grep -q -F -x -e ".B $escaped" "$page" || grep -q -F -e ".BI $escaped \"" "$page" \
        || { echo "FAIL: $option is not in the manual page"; missing=1; }
done
for status in $statuses; do
    grep -q -F -x -e ".B $status" "$page" || { echo "FAIL: exit status $status is not in the manual page"; missing=1; }
done

[ "$missing" = 0 ] && echo "$(wc -w <<<"$options") options and $(wc -w <<<"$statuses") exit statuses, all in the manual page"
exit "$missing"
