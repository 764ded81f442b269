#!/usr/bin/env python3
"""Side-by-side timing of two benchmark builds on a shared machine.

Runs build A and build B in turn (A B A B ...), each pinned to the same core, and keeps the
best (smallest) CPU time per sample frame of every benchmark over all rounds, so that
interference from other work on the machine only ever makes a round slower, never the result.

  python3 bench/ab.py OLD_BINARY NEW_BINARY [--filter REGEX] [--rounds N] [--core N] [--min-time S]

A benchmark that only one of the builds has is listed with that build's figure alone.
"""

import argparse
import json
import subprocess
import sys


def run_once(binary, core, pattern, min_time):
    command = ["taskset", "-c", str(core), binary, "--benchmark_filter=" + pattern,
               "--benchmark_min_time=" + str(min_time), "--benchmark_format=json"]
    out = subprocess.run(command, capture_output=True, text=True).stdout
    figures = {}
    for b in (json.loads(out).get("benchmarks", []) if out.strip() else []):   # none match: no output
        if b.get("run_type", "iteration") == "iteration" and "ns/sample" in b:
            figures[b["name"]] = b["ns/sample"]
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default="^(stage)?([dD]efaults|[eE]veryPath|[cC]haracterSweep)/")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--min-time", type=float, default=0.3)
    args = parser.parse_args()

    best = {"old": {}, "new": {}}
    order = []
    for r in range(args.rounds):
        for side, binary in (("old", args.old), ("new", args.new)):
            for name, ns in run_once(binary, args.core, args.filter, args.min_time).items():
                if name not in order:
                    order.append(name)
                best[side][name] = min(ns, best[side].get(name, float("inf")))
        print(f"round {r + 1}/{args.rounds} done", file=sys.stderr)

    print(f"{'benchmark':28} {'old ns/frame':>12} {'new ns/frame':>12} {'time saved':>10}")
    for name in order:
        old, new = best["old"].get(name), best["new"].get(name)
        cell = lambda v: f"{v:12.2f}" if v is not None else f"{'-':>12}"
        saved = f"{100.0 * (1.0 - new / old):9.1f}%" if old and new else f"{'':>10}"
        print(f"{name:28} {cell(old)} {cell(new)} {saved}")


if __name__ == "__main__":
    main()
