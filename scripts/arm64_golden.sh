#!/usr/bin/env bash
# The golden test's every run on the arm64 build, under qemu-user: the whole demo and the hostile
# signal beside the brief runs that CI gives it. Each run with a view prints how far its drawn
# values and pixels lie from the reference's. Takes a few minutes; outside CI.
#
#   ./scripts/arm64_golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh arm64

cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
cmake --build build-arm64 -j "${ZELTO_JOBS:-$(nproc)}" --target zelto_tests
DISPLAY=:headless qemu-aarch64 build-arm64/tests/zelto_tests --gtest_filter='Golden.*'
