#!/usr/bin/env bash
# What an open editor costs: CPU time of a process showing it on a virtual display, in % of
# one core over 10 s after it settled for 3 s, at 760 and 1520 px wide, with nothing playing
# and with a steady sine (-36 dBFS, which the default settings lift, so that both needles and
# the ladder move). The editor is the built .vst3's, shown through JUCE's VST3 hosting by
# build/bench/vx03_editor_cost, which feeds the tone from an audio thread of its own; the
# standalone program is measured too, idle at its default size (under Xvfb it has no input).
#
# Usage: bench/idle-cpu.sh [--against <artefacts>] [--rounds N] [--core C]
#   --against  another build's Release artefacts folder (holding VST3/QuorCorvanel.vst3 and
#              Standalone/QuorCorvanel), e.g. main's: measured interleaved with this one's
#   --rounds   how many times each case runs (default 2); every figure is printed
#   --core     the core that the measured process is pinned to (default 3)
# Builds what it needs first. Each line also gives the X server's CPU over the same window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

against=""
rounds=2
core=3
while [ $# -gt 0 ]; do
    case "$1" in
        --against) against="$(cd "$2" && pwd)"; shift 2 ;;
        --rounds)  rounds="$2"; shift 2 ;;
        --core)    core="$2"; shift 2 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done

bash "$root/scripts/build.sh" --target vx03_editor_cost QuorCorvanel_VST3 QuorCorvanel_Standalone >/dev/null

host="$root/build/bench/vx03_editor_cost_artefacts/Release/vx03_editor_cost"
builds=("this:$root/build/QuorCorvanel_artefacts/Release")
[ -n "$against" ] && builds+=("against:$against")

# A display of our own, so that its CPU can be read and nothing else draws on it.
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The standalone program at its default size, idle: settle 3 s, then 10 s.
standalone() {
    local exe="$1" home pid a b x0 x1 t0 t1
    home="$(mktemp -d)"
    HOME="$home" taskset -c "$core" "$exe" >/dev/null 2>&1 &
    pid=$!
    sleep 3
    a=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb"); t0=$(date +%s.%N)
    sleep 10
    b=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb"); t1=$(date +%s.%N)
    kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    awk -v a="$a" -v b="$b" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "standalone idle: process %.2f %%, X server %.2f %%\n", 100 * (b - a) / hz / (t1 - t0), 100 * (x1 - x0) / hz / (t1 - t0) }'
}

for round in $(seq 1 "$rounds"); do
    echo "== round $round"
    for case in "--no-editor" "--width 760" "--width 1520" "--width 760 --tone -36" "--width 1520 --tone -36"; do
        for build in "${builds[@]}"; do
            name="${build%%:*}"; dir="${build#*:}"
            # shellcheck disable=SC2086
            line="$(taskset -c "$core" "$host" "$dir/VST3/QuorCorvanel.vst3" $case --settle 3 --measure 10 \
                        --xserver-pid "$xvfb" 2>/dev/null)"
            [ "$case" = "--no-editor" ] && line="no editor (host floor): ${line#*: }"
            printf '%-8s %s\n' "$name" "$line"
        done
    done
    for build in "${builds[@]}"; do
        name="${build%%:*}"; dir="${build#*:}"
        printf '%-8s %s\n' "$name" "$(standalone "$dir/Standalone/QuorCorvanel")"
    done
done
