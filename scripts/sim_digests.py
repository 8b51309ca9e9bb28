#!/usr/bin/env python3
"""Runs kelvane-sim on a fixed set of seeds and stages and records or compares its JSON.

    scripts/sim_digests.py --sim build/release/src/app/kelvane-sim --write before.jsonl
    scripts/sim_digests.py --sim build/release/src/app/kelvane-sim --compare before.jsonl \
        [--ignore bytes_sent,bytes_received]

A change to the engine that should not change what the game does must leave every line equal
(the "state" digests of each client's view included). --ignore names result keys left out of
the comparison, for changes that are meant to move them (the wire's byte counts).
"""
import argparse
import json
import subprocess
import sys

CASES = [
    ["--players", "6", "--seconds", "40", "--seed", "1"],
    ["--players", "6", "--seconds", "40", "--seed", "2"],
    ["--players", "6", "--seconds", "40", "--seed", "3"],
    ["--players", "6", "--stage", "Level7", "--seconds", "30", "--full-time", "--seed", "4"],
    ["--players", "2", "--mode", "single", "--stage", "Level12", "--seconds", "40", "--full-time", "--seed", "5"],
    ["--players", "1", "--mode", "single", "--stage", "Level13", "--seconds", "40", "--seed", "6"],
]


def run(sim, args):
    out = subprocess.run([sim] + args, capture_output=True, text=True, check=False)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        sys.exit(f"kelvane-sim {' '.join(args)} printed no result: {out.stderr.strip()[-400:]}")
    return json.loads(lines[-1])


def strip(value, ignore):
    if isinstance(value, dict):
        return {k: strip(v, ignore) for k, v in value.items() if k not in ignore}
    if isinstance(value, list):
        return [strip(v, ignore) for v in value]
    return value


def differences(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            yield from differences(a.get(k), b.get(k), f"{path}.{k}")
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            yield from differences(x, y, f"{path}[{i}]")
    elif a != b:
        yield f"{path}: {a!r} -> {b!r}"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sim", required=True)
    g = p.add_mutually_exclusive_group(required=True)
    g.add_argument("--write", metavar="FILE")
    g.add_argument("--compare", metavar="FILE")
    p.add_argument("--ignore", default="", help="comma-separated result keys to leave out")
    a = p.parse_args()
    results = [{"args": c, "result": run(a.sim, c)} for c in CASES]
    if a.write:
        with open(a.write, "w") as f:
            for r in results:
                f.write(json.dumps(r) + "\n")
        return 0
    ignore = {k for k in a.ignore.split(",") if k}
    with open(a.compare) as f:
        before = [json.loads(l) for l in f if l.strip()]
    failed = 0
    for old, new in zip(before, results):
        diffs = list(differences(strip(old["result"], ignore), strip(new["result"], ignore)))
        if old["args"] != new["args"]:
            diffs.insert(0, "the cases differ: record the baseline again")
        print(("same   " if not diffs else "DIFFERS") + "  " + " ".join(new["args"]))
        for d in diffs[:20]:
            print("    " + d)
        failed += bool(diffs)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
