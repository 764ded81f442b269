#!/bin/sh
# ThreadSanitizer build of the in-process tests, in its own build folder (not part of CI).
# Runs the whole in-process suite by default; pass a gtest filter to run fewer:
#   scripts/tsan.sh 'Warmup*:Font*'
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-tsan"
filter=${1:-'*'}

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" --target vx03_tests -j"$(nproc)"

# A report fails the run (exit code 66) instead of scrolling past.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
    "$build/tests/vx03_tests" --gtest_filter="$filter"
