#!/usr/bin/env bash
# Starts the standalone program on a virtual display, waits until its window is on screen
# (construction and device set-up are done), checks that it stays up through its first paints,
# then closes it. xwininfo (x11-utils) asks the display server for the window.
set -u
exe="$1"
[ -x "$exe" ] || { echo "missing $exe"; exit 1; }
command -v xwininfo >/dev/null 2>&1 || { echo "xwininfo missing (scripts/setup.sh installs x11-utils)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"   # a fresh settings file, not the user's

"$exe" >"$work/out.log" 2>&1 &
pid=$!

exited_early() {
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; rc=$?
        echo "standalone exited early with status $rc"; cat "$work/out.log"
        return 0
    fi
    return 1
}

# The window, viewable: up to 60 s on a loaded machine, usually a fraction of a second.
shown=0
for _ in $(seq 1 600); do
    exited_early && exit 1
    id="$(xwininfo -root -tree 2>/dev/null | awk '/"Quor ZE-1"/ { print $1; exit }')"
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        shown=1
        break
    fi
    sleep 0.1
done
if [ "$shown" -ne 1 ]; then
    echo "no window after 60 s"; cat "$work/out.log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

# Still running a second after it appeared: the first paints went through.
for _ in $(seq 1 10); do
    exited_early && exit 1
    sleep 0.1
done

kill -TERM "$pid"
wait "$pid" 2>/dev/null
echo "standalone came up, stayed up and was closed"
exit 0
