#!/bin/sh
# ThreadSanitizer build of the in-process tests, in its own build folder (not part of CI).
# Runs the whole in-process suite by default; pass a gtest filter to run fewer:
#   scripts/tsan.sh 'Warmup*:Font*'
# GCC warns that ThreadSanitizer does not model atomic_thread_fence (-Wtsan, in the lock-free
# histogram exchange): a sanitizer build reports races, it does not gate warnings, so it builds
# with warnings as errors off, as the fuzz build does.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-tsan"
filter=${1:-'*'}

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX03_WARNINGS_AS_ERRORS=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" --target vx03_tests --parallel "${VX03_JOBS:-$(nproc)}"

# A report fails the run (exit code 66) instead of scrolling past.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
    "$build/tests/vx03_tests" --gtest_filter="$filter"
