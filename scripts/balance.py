#!/usr/bin/env python3
"""Balance report: every ordered pair of character kinds, one against one, over several seeds.

Runs kelvane-sim for each (first kind, second kind, seed) in parallel and prints
  - a kind x kind table of wins-losses-undecided of the row kind against the column kind,
  - each kind's share of wins among its decided matches,
  - the share of matches left undecided at the time cap,
  - the distribution of the decided matches' lengths,
and writes the table as a heat map (PNG: the row kind's win share against the column kind, red
for losing, green for winning, grey for no decided match).

    python3 scripts/balance.py --sim build/release/src/app/kelvane-sim --seeds 10 --png balance.png

With --teams 3 (or --players 6) it plays three against three with the kinds the simulator draws
from each seed instead, and reports each kind's win share over the decided matches it played in:

    python3 scripts/balance.py --sim build/release/src/app/kelvane-sim --teams 3 --seeds 100
"""
import argparse
import collections
import concurrent.futures
import json
import os
import struct
import subprocess
import sys
import zlib

KINDS = ["Knight", "Mage", "Archer", "Cleric", "BombMan", "Poet", "Summoner", "Weather", "Berserker", "Monk"]
# A versus match plays a stage the lobby draws among all thirteen, so the report spreads the
# matches over all of them.
DEFAULT_STAGES = ["Level%d" % i for i in range(1, 14)]


def run_match(sim, stage, seconds, seed, kinds, players, content_dir=None):
    cmd = [sim, "--players", str(players), "--mode", "versus", "--stage", stage,
           "--seconds", str(seconds), "--seed", str(seed)]
    if kinds:
        cmd += ["--kinds", ",".join(kinds)]
    if content_dir:
        cmd += ["--content-dir", content_dir]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=seconds * 4 + 120)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError("no result from %s: %s" % (" ".join(cmd), out.stderr[-400:]))
    return json.loads(lines[-1])


def winner_team(result):
    """The team whose clients show the win screen, or None when the match was not decided."""
    for c in result["clients"]:
        if c["outcome"] == "win":
            return c["team"]
    return None


# --- a small PNG writer and a 3x5 pixel font, so the picture needs nothing beyond the standard library


FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001001001",
    "8": "111101111101111", "9": "111101111001111", "%": "101001010100101", "-": "000000111000000",
    "A": "010101111101101", "B": "110101110101110", "C": "111100100100111", "K": "101101110101101",
    "M": "101111111101101", "P": "111101111100100", "S": "111100111001111", "W": "101101111111101",
    "R": "110101110101101", "N": "101111111111101", "G": "111100101101111", "E": "111100111100111",
    "H": "101101111101101", "I": "111010010010111", "L": "100100100100111", "O": "111101101101111",
    "T": "111010010010010", "U": "101101101101111", "D": "110101101101110", "Y": "101101010010010",
    " ": "000000000000000",
}


class Canvas:
    def __init__(self, w, h, bg=(24, 24, 30)):
        self.w, self.h = w, h
        self.px = [list(bg) * w for _ in range(h)]

    def rect(self, x0, y0, w, h, c):
        for y in range(max(0, y0), min(self.h, y0 + h)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x0 + w)):
                row[3 * x:3 * x + 3] = c

    def text(self, x, y, s, c=(235, 235, 235), scale=2):
        for ch in s.upper():
            glyph = FONT.get(ch, FONT[" "])
            for i, bit in enumerate(glyph):
                if bit == "1":
                    self.rect(x + (i % 3) * scale, y + (i // 3) * scale, scale, scale, c)
            x += 4 * scale

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(row) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def share_colour(share):
    """Red (0) through dark yellow (0.5) to green (1)."""
    if share is None:
        return (70, 70, 78)
    r = int(220 * min(1.0, 2 * (1 - share)))
    g = int(200 * min(1.0, 2 * share))
    return (r, g, 60)


def heat_map(path, table):
    cell, left, top = 44, 8 + 4 * 2 * 3, 8 + 4 * 2 * 3
    n = len(KINDS)
    cv = Canvas(left + n * cell + 8, top + n * cell + 8)
    for i, kind in enumerate(KINDS):
        cv.text(4, top + i * cell + cell // 2 - 5, kind[:2])
        cv.text(left + i * cell + cell // 2 - 8, 6, kind[:2])
        for j in range(n):
            w, l, u = table[i][j]
            share = w / (w + l) if w + l else None
            cv.rect(left + j * cell + 1, top + i * cell + 1, cell - 2, cell - 2, share_colour(share))
            if share is not None:
                cv.text(left + j * cell + 6, top + i * cell + cell // 2 - 5, "%d" % round(100 * share))
    cv.save(path)


def one_against_one(args, pool, quiet=False):
    jobs = {}
    only = set(args.only.split(",")) if getattr(args, "only", None) else None
    for a in range(len(KINDS)):
        for b in range(len(KINDS)):
            if only and KINDS[a] not in only and KINDS[b] not in only:
                continue
            for seed in range(1, args.seeds + 1):
                # Stages in turn by seed, shifted by the pair so every pair meets every stage
                # when there are as many seeds as stages.
                stage = args.stages[(seed - 1 + 3 * a + 7 * b) % len(args.stages)]
                f = pool.submit(run_match, args.sim, stage, args.seconds, seed, [KINDS[a], KINDS[b]], 2,
                                getattr(args, "content_dir", None))
                jobs[f] = (a, b, seed)
    table = [[[0, 0, 0] for _ in KINDS] for _ in KINDS]
    lengths = []
    done = 0
    for f in concurrent.futures.as_completed(jobs):
        a, b, seed = jobs[f]
        r = f.result()
        if args.raw:
            args.raw.write(json.dumps({"kinds": [KINDS[a], KINDS[b]], "seed": seed, "stage": r["stage"], "result": r}) + "\n")
        first = r["clients"][0]
        win = winner_team(r)
        if win is None:
            table[a][b][2] += 1
        else:
            table[a][b][0 if win == first["team"] else 1] += 1
            lengths.append(r["seconds"])
        done += 1
        if done % 50 == 0 and not quiet:
            print("%d / %d matches" % (done, len(jobs)), file=sys.stderr)
    return table, lengths


def print_report(table, lengths, args):
    n = len(KINDS)
    print("Row kind against column kind: wins-losses-undecided (%d seeds, %s s cap, stages %s)"
          % (args.seeds, args.seconds, ",".join(args.stages)))
    cells = [["-".join(map(str, table[i][j])) for j in range(n)] for i in range(n)]
    # A column as wide as its widest cell, and a space between: counts of three figures run
    # together in columns of a fixed width.
    width = max(10, 1 + max(len(c) for row in cells for c in row))
    print("%-10s" % "" + "".join("%*s" % (width, k[:9]) for k in KINDS))
    for i in range(n):
        print("%-10s" % KINDS[i] + "".join("%*s" % (width, c) for c in cells[i]))
    print()
    total = undecided = 0
    worst = (0, None)
    print("Kind        win share of decided matches (both seats)")
    for i in range(n):
        w = sum(table[i][j][0] for j in range(n)) + sum(table[j][i][1] for j in range(n))
        l = sum(table[i][j][1] for j in range(n)) + sum(table[j][i][0] for j in range(n))
        print("%-10s  %5.1f %%  (%d-%d)" % (KINDS[i], 100 * w / (w + l) if w + l else 0, w, l))
        for j in range(n):
            if i == j:
                continue
            pw = table[i][j][0] + table[j][i][1]
            pl = table[i][j][1] + table[j][i][0]
            if pw + pl and pw / (pw + pl) > worst[0]:
                worst = (pw / (pw + pl), (KINDS[i], KINDS[j], pw, pl))
    for i in range(n):
        for j in range(n):
            total += sum(table[i][j])
            undecided += table[i][j][2]
    print()
    print("Undecided at the cap: %d of %d (%.2f %%)" % (undecided, total, 100 * undecided / max(1, total)))
    if worst[1]:
        print("Most one-sided pairing: %s against %s, %d-%d (%.1f %%)" % (worst[1] + (100 * worst[0],)))
    # Both seats of a pairing together; a pairing is one-sided when either kind wins more than 60 %
    # of its decided matches.
    one_sided = []
    for i in range(n):
        for j in range(i + 1, n):
            w = table[i][j][0] + table[j][i][1]
            l = table[i][j][1] + table[j][i][0]
            if w + l and max(w, l) / (w + l) > 0.6:
                one_sided.append("%s-%s %d-%d" % (KINDS[i], KINDS[j], w, l))
    print("Pairings beyond 60 %%: %d of %d%s" % (len(one_sided), n * (n - 1) // 2,
                                                (": " + ", ".join(one_sided)) if one_sided else ""))
    if lengths:
        lengths.sort()
        med = lengths[len(lengths) // 2]
        print("Decided match length: median %.0f s, p10 %.0f s, p90 %.0f s" %
              (med, lengths[len(lengths) // 10], lengths[(9 * len(lengths)) // 10]))
        buckets = collections.Counter(int(x // 30) * 30 for x in lengths)
        for start in sorted(buckets):
            print("  %4d-%4d s  %s %d" % (start, start + 30, "#" * max(1, buckets[start] * 60 // len(lengths)),
                                          buckets[start]))


def three_against_three(args, pool):
    futures = {}
    for seed in range(1, args.seeds + 1):
        stage = args.stages[(seed - 1) % len(args.stages)]
        futures[pool.submit(run_match, args.sim, stage, args.seconds, seed, None, 6,
                            getattr(args, "content_dir", None))] = seed
    wins = collections.Counter()
    played = collections.Counter()
    undecided = 0
    for f in concurrent.futures.as_completed(futures):
        r = f.result()
        win = winner_team(r)
        if win is None:
            undecided += 1
            continue
        for c in r["clients"]:
            played[c["kind"]] += 1
            wins[c["kind"]] += c["team"] == win
    return wins, played, undecided


def print_teams(wins, played, undecided, args):
    print("Three against three, kinds from the seed: %d seeds, %d undecided" % (args.seeds, undecided))
    for k in KINDS:
        if played[k]:
            print("%-10s  %5.1f %%  (%d of %d)" % (k, 100 * wins[k] / played[k], wins[k], played[k]))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sim", default="build/release/src/app/kelvane-sim")
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--seconds", type=int, default=600)
    p.add_argument("--stages", default=",".join(DEFAULT_STAGES),
                   help="stages, taken in turn by seed (default: all thirteen, as the lobby draws them)")
    p.add_argument("--players", type=int, default=2, choices=[2, 6], help="clients in a match (6: three a side)")
    p.add_argument("--teams", type=int, choices=[1, 3], help="members a side: 1 (one against one) or 3")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="matches run at once")
    p.add_argument("--png", help="write the heat map here")
    p.add_argument("--raw", type=argparse.FileType("w"), help="write every match's kinds, seed, stage and result here, one JSON line each")
    p.add_argument("--content-dir", help="the game's data folder the simulator loads (default: the build's)")
    p.add_argument("--only", help="one against one: only the pairings of these kinds (comma-separated)")
    args = p.parse_args()
    args.stages = args.stages.split(",")
    if args.teams:
        args.players = 2 * args.teams
    if not os.access(args.sim, os.X_OK):
        sys.exit("no simulator at %s (build it: cmake --preset release && cmake --build build/release)" % args.sim)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        if args.players == 6:
            print_teams(*three_against_three(args, pool), args)
            return
        table, lengths = one_against_one(args, pool)
    print_report(table, lengths, args)
    if args.png:
        heat_map(args.png, table)
        print("Heat map: %s" % args.png)


if __name__ == "__main__":
    main()
