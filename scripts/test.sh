#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite through ctest: the unit
# tests, the host-load test, the allocation test and the thread stress test; the arm64 build of
# everything, its tests under qemu-user and its Debian package; the Windows build (its libraries
# built once from Debian's sources), its zip and its tests under Wine; the stress test again under
# ThreadSanitizer; the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer; and
# deterministic fuzz runs of the settings reader and of a hostile host's sample stream.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs="${ZELTO_JOBS:-$(nproc)}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# arm64, cross-built here and run under qemu-user: the unit tests (the golden test's brief runs;
# scripts/arm64_golden.sh runs them all), the VST3 in JUCE's hosting, the standalone program, the
# bundle's private libraries and the arm64 Debian package.
# An arm64 machine has just done all of this natively.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    arm64_start=$SECONDS
    cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
    cmake --build build-arm64 -j "$jobs"
    ctest --test-dir build-arm64 --output-on-failure -j "$jobs"
    echo "arm64: built and tested in $((SECONDS - arm64_start)) s"
fi

# Windows x64, cross-built here with MinGW-w64 and run under Wine: the VST3 in JUCE's hosting, the
# golden test's brief runs and the plug-in's tests where Windows may differ, the standalone
# program's first frame; and the zip a Windows user downloads.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    windows_start=$SECONDS
    windows_deps="$(./scripts/windows_deps.sh | tail -n 1)"
    cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake -DZELTO_WINDOWS_DEPS="$windows_deps"
    cmake --build build-windows -j "$jobs"
    ctest --test-dir build-windows --output-on-failure -j "$jobs"
    echo "windows: built and tested in $((SECONDS - windows_start)) s"
fi

# The stress test again, built with ThreadSanitizer: any data race fails it.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZER=thread
cmake --build build-tsan -j "$jobs" --target zelto_stress
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -L stress

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves two purposes: the
# whole suite runs again in it, and so do the two libFuzzer targets. Any report fails the run.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZER=fuzz \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELTO_FUZZ_RUNS="${ZELTO_FUZZ_RUNS:-200000}" \
    -DZELTO_STREAM_FUZZ_RUNS="${ZELTO_STREAM_FUZZ_RUNS:-600}"
cmake --build build-fuzz -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -LE fuzz

# Every committed input once, then a fixed number of mutations from a fixed seed: deterministic,
# so a crash, a sanitizer report, a failed check or a hang fails it, never the machine's speed.
# Verbose, so that each run's statistics (executions, coverage) reach the log; the pipe keeps
# ctest's exit status (pipefail).
ctest --test-dir build-fuzz -L fuzz -V 2>&1 | grep -v -E '^[0-9]+: #[0-9]+\s+(NEW|REDUCE|pulse)' | tail -n 200
