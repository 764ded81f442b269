#!/usr/bin/env bash
# Starts the standalone program on a virtual display and checks that it comes up, shows the
# plug-in's own editor (its light panel on the screen) and is still running a few seconds
# later (no crash during construction, device set-up or the first paints), then closes it.
# Usage: standalone-smoke.sh <program> [screenshot.png]
set -u
exe="$1"
shot="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -x "$exe" ] || { echo "missing $exe"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"   # a fresh settings file, not the user's

"$exe" >"$work/out.log" 2>&1 &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; rc=$?
    echo "standalone exited early with status $rc"; cat "$work/out.log"
    exit 1
fi

/usr/bin/python3 "$here/screen-check.py" ${shot:+"$shot"}
shown=$?

kill -TERM "$pid"
wait "$pid" 2>/dev/null
if [ "$shown" -ne 0 ]; then
    echo "the editor did not show"; cat "$work/out.log"
    exit 1
fi
echo "standalone showed its editor and was closed"
exit 0
