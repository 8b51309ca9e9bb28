#!/usr/bin/env python3
"""Balance search: tries template values in a copy of the data folder and keeps what evens the kinds.

The values are the characters' health and speed, the power and reach of their hits and the speed
of their shots (--list names them). A trial writes values into a copy of data/, plays with
kelvane-sim --content-dir on that copy, and scores
  - every pairing one against one (both seats, --seeds seeds a pair): the squared distance of each
    side's share from even, plus the squares of what lies beyond 60 % counted ten times over;
  - three against three (--team-seeds seeds): each kind's squared distance from even, and ten
    times what lies beyond 62 %;
  - the share of one-against-one matches undecided beyond --undecided-limit (4 %), weighed by
    --undecided-weight (20; the undecided share must stay under 5 %, and a weight of a few hundred
    makes a trial that passes it lose to any trial that does not);
  - the one-player stage runs (seeds 1-10, all thirteen stages): every loss beyond --losses.

Two ways to search:
  - --design N plays N trials, each moving every value one step up or down at random (a value's
    effect shows across all the trials at once, which the noise of a single trial hides), and
    --fit then fits each figure linearly on the steps and prints the values the fit predicts best
    (at most --reach steps from the start) with the figures it predicts, and writes them to --best;
  - without either, a coordinate search steps one value at a time and keeps a step that lowers
    the score by more than --margin.
The log (--log) has one JSON line per trial.

    python3 scripts/tune_balance.py --sim build/release/src/app/kelvane-sim --work /tmp/tune \
        --seeds 12 --team-seeds 150 --jobs 14 --design 100 --log /tmp/design.log --best /tmp/best.json
    python3 scripts/tune_balance.py --work /tmp/tune --fit --log /tmp/design.log --best /tmp/best.json
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import balance  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = balance.KINDS

# name: (template, component type, field, step, low, high)
PARAMS = {}
for _k in KINDS:
    PARAMS[_k + ".hp"] = (_k, "Player", "fullHp", 20, 120, 420)
for _k in KINDS:
    PARAMS[_k + ".speed"] = (_k, "Player", "speed", 10, 160, 260)
for _t in ("Slash", "Fireball", "Arrow", "ClericSlash", "BombExplosion", "Note", "ThunderTarget",
           "BerserkerAttack", "MonkAttack", "SkillArrow", "MeteoTarget", "BerserkerSkill", "Trap", "Whirlwind"):
    PARAMS[_t + ".power"] = (_t, "Attack", "power", 1, 1, 30)
PARAMS["SummonerAttack.power"] = ("Summoner", "Attack", "power", 1, 1, 30)
PARAMS["KnightSkill.power"] = ("Knight", "Attack", "power", 1, 1, 30)
# The reach of the blows and areas, and how fast the shots fly.
for _t, _r in (("ClericSlash", 0.9), ("BombExplosion", 2.3), ("ThunderTarget", 4.0), ("MonkAttack", 0.55),
               ("Slash", 0.7), ("BerserkerAttack", 1.4), ("Fireball", 0.5), ("Note", 0.35)):
    PARAMS[_t + ".radius"] = (_t, "CircleCollider2D", "radius", round(_r * 0.1, 2), round(_r * 0.5, 2), round(_r * 2, 2))
for _t in ("Fireball", "Arrow", "Note"):
    PARAMS[_t + ".flight"] = (_t, "DirectMove", "speed", 50, 200, 900)


def components(node):
    yield from node.get("components", [])
    for child in node.get("children", []):
        yield from components(child)


def read_value(content, name):
    template, ctype, field = PARAMS[name][:3]
    with open(os.path.join(content, "templates", template + ".json"), encoding="utf-8") as f:
        tree = json.load(f)
    for c in components(tree):
        if c.get("type") == ctype and field in c:
            return c[field]
    raise KeyError("%s: no %s.%s in %s" % (name, ctype, field, template))


def write_values(content, values):
    by_template = {}
    for name, v in values.items():
        by_template.setdefault(PARAMS[name][0], []).append((name, v))
    for template, items in by_template.items():
        path = os.path.join(content, "templates", template + ".json")
        with open(path, encoding="utf-8") as f:
            tree = json.load(f)
        for name, v in items:
            _, ctype, field = PARAMS[name][:3]
            for c in components(tree):
                if c.get("type") == ctype and field in c:
                    c[field] = v
                    if field == "fullHp":
                        c["hp"] = v
        with open(path, "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)


def stage_losses(sim, content, jobs):
    def one(stage, seed):
        cmd = [sim, "--players", "1", "--mode", "single", "--stage", "Level%d" % stage, "--seconds", "900",
               "--seed", str(seed), "--content-dir", content]
        out = subprocess.run(cmd, capture_output=True, text=True).stdout.splitlines()
        r = json.loads([l for l in out if l.startswith("{")][-1])
        return r["clients"][0]["outcome"] != "win"
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return sum(pool.map(lambda a: one(*a), [(s, k) for s in range(1, 14) for k in range(1, 11)]))


def score(args, content):
    ns = argparse.Namespace(sim=args.sim, seeds=args.seeds, seconds=600, stages=balance.DEFAULT_STAGES,
                            content_dir=content, only=None, raw=None)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        table, _ = balance.one_against_one(ns, pool, quiet=True)
        ns.seeds = args.team_seeds
        wins, played, undecided3 = balance.three_against_three(ns, pool)
    n = len(KINDS)
    pair_cost = beyond = 0.0
    one_sided = 0
    for i in range(n):
        for j in range(i + 1, n):
            w = table[i][j][0] + table[j][i][1]
            l = table[i][j][1] + table[j][i][0]
            if w + l == 0:
                continue
            s = w / (w + l)
            pair_cost += (s - 0.5) ** 2
            beyond += max(0.0, abs(s - 0.5) - 0.1) ** 2
            one_sided += abs(s - 0.5) > 0.1
    total = sum(sum(c) for row in table for c in row)
    undecided = sum(c[2] for row in table for c in row) / max(1, total)
    team_cost = 0.0
    team = {}
    for k in KINDS:
        if played[k]:
            s = wins[k] / played[k]
            team[k] = round(100 * s, 1)
            team_cost += (s - 0.5) ** 2 + 10 * max(0.0, abs(s - 0.5) - 0.12) ** 2
    losses = stage_losses(args.sim, content, args.jobs)
    j = (pair_cost + 10 * beyond + team_cost + args.undecided_weight * max(0.0, undecided - args.undecided_limit)
         + 0.05 * max(0, losses - args.losses))
    return j, {"one_sided": one_sided, "undecided": round(100 * undecided, 1), "team": team, "losses": losses,
               "table": table, "team_counts": {k: [wins[k], played[k]] for k in KINDS}}


# --- the design: every trial moves every value one step up or down at random, so each trial tells
# of all of them; a linear fit of each pairing's share (and the three-against-three shares, the
# undecided share and the stage losses) on the steps then predicts where the score is lowest.


def responses(line):
    """The figures a trial gives, by name: pair shares, team shares, undecided, stage losses."""
    table, n, out = line["table"], len(KINDS), {}
    for i in range(n):
        for j in range(i + 1, n):
            w = table[i][j][0] + table[j][i][1]
            l = table[i][j][1] + table[j][i][0]
            out["pair:%s-%s" % (KINDS[i], KINDS[j])] = w / (w + l) if w + l else 0.5
    for k, (w, played) in line["team_counts"].items():
        out["team:" + k] = w / played if played else 0.5
    out["undecided"] = line["undecided"] / 100
    out["losses"] = line["losses"]
    return out


def solve(a, b):
    """Least squares by the normal equations with a small ridge (Gaussian elimination)."""
    m = len(a[0])
    ata = [[sum(r[i] * r[j] for r in a) + (1e-3 if i == j and i else 0) for j in range(m)] for i in range(m)]
    atb = [sum(r[i] * y for r, y in zip(a, b)) for i in range(m)]
    for c in range(m):
        piv = max(range(c, m), key=lambda r: abs(ata[r][c]))
        ata[c], ata[piv], atb[c], atb[piv] = ata[piv], ata[c], atb[piv], atb[c]
        for r in range(m):
            if r != c and ata[c][c]:
                f = ata[r][c] / ata[c][c]
                ata[r] = [x - f * y for x, y in zip(ata[r], ata[c])]
                atb[r] -= f * atb[c]
    return [atb[i] / ata[i][i] if ata[i][i] else 0 for i in range(m)]


def predicted_score(pred, losses_allowed, loss_weight=0.05, undecided_limit=0.04, undecided_weight=20.0):
    j = 0.0
    for name, v in pred.items():
        if name.startswith("pair:"):
            j += (v - 0.5) ** 2 + 10 * max(0.0, abs(v - 0.5) - 0.1) ** 2
        elif name.startswith("team:"):
            j += (v - 0.5) ** 2 + 10 * max(0.0, abs(v - 0.5) - 0.12) ** 2
    return (j + undecided_weight * max(0.0, pred["undecided"] - undecided_limit)
            + loss_weight * max(0.0, pred["losses"] - losses_allowed))


def fit(log_path, names, start, reach, losses_allowed, loss_weight, undecided_limit, undecided_weight):
    lines = [json.loads(l) for l in open(log_path, encoding="utf-8") if '"table"' in l]
    rows = [[1.0] + [(ln["values"][n] - start[n]) / PARAMS[n][3] for n in names] for ln in lines]
    ys = [responses(ln) for ln in lines]
    model = {}
    for key in ys[0]:
        y = [r[key] for r in ys]
        c = solve(rows, y)
        # A step's effect is known to within the residual noise over the trials: effects below
        # that are shrunk to nothing, so the proposal follows what the trials show and not noise.
        resid = [yi - sum(ci * xi for ci, xi in zip(c, row)) for yi, row in zip(y, rows)]
        dof = max(1, len(rows) - len(c))
        se = (sum(r * r for r in resid) / dof) ** 0.5 / max(1, len(rows)) ** 0.5
        model[key] = [c[0]] + [(1 if b > 0 else -1) * max(0.0, abs(b) - se) for b in c[1:]]

    def predict(x):
        return {key: c[0] + sum(ci * xi for ci, xi in zip(c[1:], x)) for key, c in model.items()}

    x = [0] * len(names)
    def cost(x):
        return predicted_score(predict(x), losses_allowed, loss_weight, undecided_limit, undecided_weight)

    best = cost(x)
    print("predicted score at the start: %.3f" % best)
    improved = True
    while improved:
        improved = False
        for i in range(len(names)):
            for v in range(-reach, reach + 1):
                trial = x[:i] + [v] + x[i + 1:]
                sc = cost(trial)
                if sc < best - 1e-9:
                    best, x, improved = sc, trial, True
    pred = predict(x)
    values = {n: round(start[n] + xi * PARAMS[n][3], 3) for n, xi in zip(names, x)}
    return values, pred, best, len(lines)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sim", default="build/release/src/app/kelvane-sim")
    p.add_argument("--work", help="folder for the trial copies of data/")
    p.add_argument("--seeds", type=int, default=16, help="seeds per ordered pair, one against one")
    p.add_argument("--team-seeds", type=int, default=200, help="seeds of three against three")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    p.add_argument("--params", help="comma-separated names to search (default: all); --list prints them")
    p.add_argument("--list", action="store_true")
    p.add_argument("--sweeps", type=int, default=1)
    p.add_argument("--margin", type=float, default=0.02, help="least fall of the score that keeps a step")
    p.add_argument("--losses", type=int, default=6, help="stage-run losses allowed before they cost")
    p.add_argument("--start", help="JSON of values to start from (e.g. an earlier --best)")
    p.add_argument("--design", type=int, help="play this many trials of random steps instead of the search")
    p.add_argument("--fit", action="store_true", help="fit the trials in --log and print the predicted best values")
    p.add_argument("--reach", type=int, default=2, help="with --fit: steps the proposal may move a value")
    p.add_argument("--loss-weight", type=float, default=1.0,
                   help="with --fit: score of each predicted stage loss beyond --losses")
    p.add_argument("--undecided-limit", type=float, default=0.04,
                   help="undecided share (a fraction) beyond which a trial pays")
    p.add_argument("--undecided-weight", type=float, default=20.0,
                   help="what each unit of undecided share beyond the limit costs")
    p.add_argument("--check", help="JSON of values: list where data/templates differs from them")
    p.add_argument("--log")
    p.add_argument("--best")
    args = p.parse_args()
    if args.list:
        print("\n".join(PARAMS))
        return
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            wanted = json.load(f)
        data = os.path.join(ROOT, "data")
        wrong = {n: (read_value(data, n), v) for n, v in wanted.items() if read_value(data, n) != v}
        for n, (have, want) in wrong.items():
            print("%-24s data has %s, wanted %s" % (n, have, want))
        sys.exit(1 if wrong else 0)
    if not (args.work and args.log and args.best):
        p.error("--work, --log and --best are needed")
    names = args.params.split(",") if args.params else list(PARAMS)
    content = os.path.join(args.work, "data")
    shutil.rmtree(args.work, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "data"), content)
    best = {n: read_value(content, n) for n in names}
    if args.start:
        with open(args.start, encoding="utf-8") as f:
            best.update({k: v for k, v in json.load(f).items() if k in PARAMS})
    log = open(args.log, "a", encoding="utf-8")

    def trial(values, label):
        write_values(content, values)
        t0 = time.time()
        j, info = score(args, content)
        line = {"trial": label, "score": round(j, 4), "seconds": round(time.time() - t0), "values": values, **info}
        log.write(json.dumps(line) + "\n")
        log.flush()
        print(json.dumps({k: v for k, v in line.items() if k not in ("table", "team_counts", "values")}), file=sys.stderr)
        return j

    if args.fit:
        values, pred, sc, n = fit(args.log, names, best, args.reach, args.losses, args.loss_weight,
                                  args.undecided_limit, args.undecided_weight)
        beyond = sum(1 for k, v in pred.items() if k.startswith("pair:") and abs(v - 0.5) > 0.1)
        print("fitted on %d trials; predicted score %.3f, %d pairings beyond 60 %%" % (n, sc, beyond))
        for k in sorted(pred):
            print("  %-28s %.3f" % (k, pred[k]))
        changed = {k: v for k, v in values.items() if v != best[k]}
        print(json.dumps(changed, indent=1))
        with open(args.best, "w", encoding="utf-8") as f:
            json.dump(values, f, indent=1)
        return
    if args.design:
        import random
        rng = random.Random(7)
        start = dict(best)
        trial(start, "start")
        for t in range(1, args.design):
            values = {n: round(start[n] + rng.choice((-1, 1)) * PARAMS[n][3], 3) for n in names}
            values = {n: min(max(v, PARAMS[n][4]), PARAMS[n][5]) for n, v in values.items()}
            trial(values, "design %d" % t)
        return
    best_j = trial(best, "start")
    for sweep in range(args.sweeps):
        for name in names:
            step, low, high = PARAMS[name][3:]
            for sign in (1, -1):
                v = best[name] + sign * step
                if not low <= v <= high:
                    continue
                j = trial({**best, name: v}, "%s=%s" % (name, v))
                if j < best_j - args.margin:
                    best_j, best[name] = j, v
                    with open(args.best, "w", encoding="utf-8") as f:
                        json.dump(best, f, indent=1)
                    break
        write_values(content, best)
    with open(args.best, "w", encoding="utf-8") as f:
        json.dump(best, f, indent=1)
    print(json.dumps(best, indent=1))


if __name__ == "__main__":
    main()
