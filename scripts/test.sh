#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

cd "$root"
# The tests need no display; a virtual one is given anyway for anything that opens a window.
runner=()
command -v xvfb-run >/dev/null 2>&1 && runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${runner[@]}" ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
