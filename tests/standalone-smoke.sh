#!/usr/bin/env bash
# Starts the standalone program on a virtual display, waits until it shows the plug-in's own
# editor (its light panel on the screen, as screen-check.py sees it), checks that it is still
# running a second later (no crash during construction, device set-up or the first paints),
# then closes it.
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

exited_early() {
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; rc=$?
        echo "standalone exited early with status $rc"; cat "$work/out.log"
        return 0
    fi
    return 1
}

# The editor on screen: up to 60 s on a loaded machine, usually a second or two.
shown=1
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    exited_early && exit 1
    check="$(/usr/bin/python3 "$here/screen-check.py" 2>&1)"
    shown=$?
    [ "$shown" -eq 1 ] || break   # 0: it shows; 2: the screen cannot be read
    sleep 0.2
done

# Still running a second after it showed: the first paints went through.
if [ "$shown" -eq 0 ]; then
    for _ in $(seq 1 10); do
        exited_early && exit 1
        sleep 0.1
    done
    [ -n "$shot" ] && /usr/bin/python3 "$here/screen-check.py" "$shot"
fi

kill -TERM "$pid"
wait "$pid" 2>/dev/null
echo "$check"
if [ "$shown" -ne 0 ]; then
    echo "the editor did not show"; cat "$work/out.log"
    exit 1
fi
echo "standalone showed its editor, stayed up and was closed"
exit 0
