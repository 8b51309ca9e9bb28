#!/usr/bin/env python3
"""Plays every stage against the computer players and prints wins and median win times.

For each stage K and seed S it runs
  kelvane-sim --players N --mode single --stage LevelK --seconds 900 --seed S [extra arguments]
and prints, per stage, the wins out of the seeds, the median time of the wins and each run's
outcome ("w84" a win after 84 s, "l120" a loss, "n900" undecided); then every template tagged as
an enemy, and every summoned creature, that the runs spawned, with counts; the kinds of
data/templates that none of the runs spawned (a "<Kind>Horde" copy counts for its kind); and the
runs whose stderr names a missing template.

  python3 scripts/stage_runs.py --sim build/release/src/app/kelvane-sim --players 1 --seeds 10 --jobs 4
  python3 scripts/stage_runs.py --sim … --stages 10,13 -- --complete-count 1
"""
import argparse
import collections
import concurrent.futures
import json
import os
import statistics
import subprocess

TEMPLATES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "templates")


def run(sim, players, stage, seed, seconds, extra):
    cmd = [sim, "--players", str(players), "--mode", "single", "--stage", "Level%d" % stage,
           "--seconds", str(seconds), "--seed", str(seed)] + extra
    p = subprocess.run(cmd, capture_output=True, text=True)
    lines = p.stdout.strip().splitlines()
    result = json.loads(lines[-1]) if lines else {"error": "no output", "clients": []}
    return stage, seed, result, "no template" in p.stderr


def outcome(result):
    seen = [c["outcome"] for c in result.get("clients", [])]
    if "win" in seen:
        return "win"
    return "lose" if "lose" in seen else "none"


def kinds():
    """The enemy kinds (templates tagged "Enemy" or "Chest") and summoned creatures ("Summon")."""
    found = set()
    for name in os.listdir(TEMPLATES):
        with open(os.path.join(TEMPLATES, name), encoding="utf-8") as f:
            if json.load(f).get("tag") in ("Enemy", "Chest", "Summon"):
                found.add(kind_of(name[:-len(".json")]))
    return found


def kind_of(template):
    return template[:-len("Horde")] if template.endswith("Horde") else template


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sim", required=True, help="path of kelvane-sim")
    ap.add_argument("--players", type=int, default=1)
    ap.add_argument("--seeds", type=int, default=10, help="seeds 1 .. N")
    ap.add_argument("--stages", default="1-13", help="e.g. 1-13 or 5,10,13")
    ap.add_argument("--seconds", type=float, default=900)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("extra", nargs="*", help="further kelvane-sim arguments (after --)")
    a = ap.parse_args()
    if "-" in a.stages:
        lo, hi = a.stages.split("-")
        stages = list(range(int(lo), int(hi) + 1))
    else:
        stages = [int(k) for k in a.stages.split(",")]
    jobs = [(k, s) for k in stages for s in range(1, a.seeds + 1)]
    results = {}
    missing = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for k, s, r, no_template in pool.map(lambda j: run(a.sim, a.players, j[0], j[1], a.seconds, a.extra), jobs):
            results[(k, s)] = r
            if no_template:
                missing.append("Level%d seed %d" % (k, s))
    enemies = collections.Counter()
    summons = collections.Counter()
    for k in stages:
        wins, marks = [], []
        for s in range(1, a.seeds + 1):
            r = results[(k, s)]
            enemies.update(r.get("enemies", {}))
            summons.update(r.get("summons", {}))
            o = outcome(r)
            marks.append("%s%d" % (o[0], round(r.get("seconds", 0))))
            if o == "win":
                wins.append(r["seconds"])
        median = statistics.median(wins) if wins else 0
        print("Level%-2d %2d/%d  median %5.1f s   %s" % (k, len(wins), a.seeds, median, " ".join(marks)))
    print("enemies:", ", ".join("%s %d" % kv for kv in sorted(enemies.items())))
    print("summons:", ", ".join("%s %d" % kv for kv in sorted(summons.items())))
    unseen = kinds() - {kind_of(t) for t in list(enemies) + list(summons)}
    print("kinds never spawned:", ", ".join(sorted(unseen)) if unseen else "none")
    print("runs naming a missing template:", ", ".join(missing) if missing else "none")


if __name__ == "__main__":
    main()
