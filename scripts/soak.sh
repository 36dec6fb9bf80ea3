#!/usr/bin/env bash
# Soak, outside the default test run: the equivalent of HOURS of 48 kHz audio (8 by default) as
# fast as the machine goes, with random mode clicks, editors opened and closed, resizes and
# refreshes. Prints the resident memory after the first simulated minute and at the end (growth
# beyond noise is a leak), and any sanitizer report.
#
#   ./scripts/soak.sh [HOURS] [--sanitized]
#
# --sanitized runs it in the AddressSanitizer and UndefinedBehaviorSanitizer build (about three
# times slower; resident memory then includes the sanitizer's own bookkeeping). Its quarantine of
# freed blocks is off here: it would fill towards 256 MB over the hours and hide a real leak's
# growth; the test suite and the fuzzers keep it for use-after-free checks.
set -euo pipefail
cd "$(dirname "$0")/.."

hours="${1:-8}"
jobs="${ZELTO_JOBS:-$(nproc)}"

./scripts/setup.sh

if [ "${2:-}" = "--sanitized" ]; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZER=fuzz \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build build-fuzz -j "$jobs" --target zelto_soak
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 quarantine_size_mb=0" \
        UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" build-fuzz/tests/zelto_soak "$hours"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs" --target zelto_soak
    build/tests/zelto_soak "$hours"
fi
