#!/usr/bin/env bash
# Builds the state-restore fuzzer with clang (libFuzzer + AddressSanitizer) in build-fuzz/
# and runs it for the given number of seconds (default 300). CI does not run this open-ended
# search; it builds the same entry point with the project's compiler and replays the seeds
# (fuzz/CMakeLists.txt).
# Crashing inputs are written to build-fuzz/ as crash-*, the growing corpus to build-fuzz/state-corpus/.
# A warning only clang gives does not stop the search (CI, with the project's compiler, treats
# warnings as errors).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
build="$root/build-fuzz"
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVX03_BUILD_FUZZ=ON -DVX03_BUILD_TESTS=OFF -DVX03_WARNINGS_AS_ERRORS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" --target vx03_state_fuzz --parallel "${VX03_JOBS:-$(nproc)}"

mkdir -p "$build/state-corpus"
exec "$build/fuzz/vx03_state_fuzz" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -dict="$root/fuzz/state.dict" -artifact_prefix="$build/" \
    "$build/state-corpus" "$root/fuzz/seeds"
