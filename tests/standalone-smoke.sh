#!/usr/bin/env bash
# Starts the standalone program on a virtual display and checks that it comes up and is
# still running a few seconds later (no crash during construction, device set-up or the
# first paints), then closes it.
set -u
exe="$1"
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
kill -TERM "$pid"
wait "$pid" 2>/dev/null
echo "standalone ran and was closed"
exit 0
