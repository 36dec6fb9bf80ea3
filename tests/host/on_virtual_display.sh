#!/usr/bin/env bash
# Runs a command on a virtual display of its own, which ends with it; exits with its status.
# Wine needs one for any window, even one never shown.
#
#   on_virtual_display.sh COMMAND [ARGUMENT...]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_session.sh"
start_display 1280x1024x24

status=0
"$@" || status=$?
exit "$status"
