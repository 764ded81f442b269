#!/usr/bin/env bash
# Renders the editor as it opens on a fresh instance (revealed, every value at its default,
# no audio) at 760 x 540 and 1520 x 1080, headlessly from the editor itself, into
# editor-760.png and editor-1520.png in the folder given (build/ by default), and copies the
# 760 one to docs/editor.png, the picture the README shows.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"

bash "$root/scripts/build.sh" --target vx03_tests
VX03_SHEET_DIR="$out" "$root/build/tests/vx03_tests" --gtest_filter='PluginEditor.RendersAtTheDesignWidthAndAtTwiceIt'

mkdir -p "$root/docs"
cp "$out/editor-760.png" "$root/docs/editor.png"
echo "Wrote $out/editor-760.png, $out/editor-1520.png and docs/editor.png"
