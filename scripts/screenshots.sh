#!/usr/bin/env bash
# Renders the README's screenshots anew from the built-in demo, with the offline tool, into
# docs/screenshots/<mode>.png. A unit test compares a fresh render with these files, so run this
# after any deliberate change of what the editor draws, and commit the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh build

jobs="${ZELTO_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target zelto-snapshot

build/tools/zelto-snapshot --out docs/screenshots
ls -l docs/screenshots
