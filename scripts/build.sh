#!/usr/bin/env bash
# Configures and builds into build/ (Release): the plug-in, the tests, the benchmark and the
# fuzz entry point's seed replay. Extra arguments go to the build step,
# e.g. "--target QuorCorvanel_Standalone".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# ccache keys on paths relative to the checkout, so fresh clones reuse earlier objects.
export CCACHE_BASEDIR="$root"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

jobs="${VX03_JOBS:-$(nproc)}"   # VX03_JOBS caps parallel compiles on a shared machine
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX03_BUILD_TESTS=ON -DVX03_BUILD_BENCH=ON
cmake --build build --parallel "$jobs" "$@"
