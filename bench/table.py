#!/usr/bin/env python3
"""Reads the results bench/run collected and prints the one table: figure, target, measured, verdict.

usage: table.py RESULTS_DIR RUNS CORES LOAD_BEFORE LOAD_AFTER
"""
import json
import os
import statistics
import sys

out, runs, cores, load_before, load_after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
rows = []  # (figure, target text, measured text, verdict)


def bench(name):
    """The benchmarks of one run of the benchmark binary, by their full name."""
    path = os.path.join(out, name + ".json")
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    return {b["name"]: b for b in data.get("benchmarks", []) if not b.get("error_occurred")}


def benches(prefix):
    """The same benchmark from every file NAME-0.json, NAME-1.json ... (one process each)."""
    found = []
    for i in range(runs):
        found.extend(bench(f"{prefix}-{i}").values())
    return found


def proc(name):
    """Each run of a whole process: (wall s, user s, sys s, peak resident KB)."""
    try:
        with open(os.path.join(out, name + ".time")) as f:
            lines = [l.split() for l in f if l.strip() and l.split()[0][0].isdigit()]
    except OSError:
        return []
    return [tuple(float(x) for x in l[:4]) for l in lines if len(l) >= 4]


def row(figure, target, measured, ok):
    verdict = "n/a" if ok is None else ("pass" if ok else "MISS")
    rows.append((figure, target, measured, verdict))


def missing(figure, target):
    rows.append((figure, target, "not measured", "n/a"))


# 1. The headless match frame.
match = bench("match")
arenas = [("Arena", "Arena"), ("Crossmaze", "Crossmaze"), ("ZombieLand", "Zombie Land"), ("Desert", "Desert"),
          ("Dirt", "Dirt")]
for key, label in arenas:
    b = match.get(f"matchFrame/{key}/5/iterations:600")
    if b:
        us = b["median_us"]
        row(f"match frame, {label}, 5 opponents (median)", "<= 0.30 ms", f"{us / 1000:.3f} ms (p95 {b['p95_us'] / 1000:.3f})",
            us <= 300)
    else:
        missing(f"match frame, {label}, 5 opponents (median)", "<= 0.30 ms")
for key, label in [("Arena", "soldiers, Arena"), ("ZombieLand", "zombies, Zombie Land")]:
    per = {}
    for n in (20, 50, 100):
        b = match.get(f"matchFrame/{key}/{n}/iterations:600")
        if not b:
            missing(f"match frame, {label}, {n} opponents", "")
            continue
        us = b["median_us"]
        per[n] = us / max(1, b["opponents"])
        target = "<= 3 ms" if n == 50 else ""
        row(f"match frame, {label}, {n} opponents (median)", target,
            f"{us / 1000:.3f} ms ({b['opponents']:.0f} alive, {per[n]:.1f} us each)", us <= 3000 if n == 50 else None)
    if 20 in per and 100 in per:
        growth = per[100] / per[20]
        row(f"cost per opponent, {label}, 100 vs 20", "roughly constant (<= 1.5x)", f"{growth:.2f}x", growth <= 1.5)

# A crowd of 100 for minutes of one match: each minute's median and 99th percentile, every minute's
# median within 20 % of the first minute's.
crowd = bench("crowd")
for key, label in [("Arena", "soldiers, Arena"), ("ZombieLand", "zombies, Zombie Land")]:
    b = crowd.get(f"crowdMinutes/{key}/100/iterations:1")
    figure = f"crowd of 100 {label}, median per minute"
    if not b:
        missing(figure, "flat within 20 %")
        continue
    n = int(b["minutes"])
    medians = [b[f"m{i}_median_us"] for i in range(1, n + 1)]
    p99s = [b[f"m{i}_p99_us"] for i in range(1, n + 1)]
    spread = max(abs(m / medians[0] - 1) for m in medians) if medians[0] > 0 else float("inf")
    row(figure + f" ({n} min, {b['opponents']:.0f} alive)", "flat within 20 %",
        " / ".join(f"{m / 1000:.2f}" for m in medians) + f" ms ({spread * 100:.0f} % off the first)", spread <= 0.2)
    row(f"crowd of 100 {label}, 99th percentile per minute", "(report)",
        " / ".join(f"{p / 1000:.2f}" for p in p99s) + " ms", None)

m = proc("match_process")
if m:
    cpu = statistics.median([(u + s) for _, u, s, _ in m])
    row("headless survival match, CPU per second of game time", "(report)", f"{cpu / 60 * 1000:.1f} ms/s", None)
else:
    missing("headless survival match, CPU per second of game time", "(report)")

# 2. Drawing.
draw = bench("draw")
for key, label in arenas:
    for q in (0, 3, 5):
        b = draw.get(f"arenaFrame/{key}/{q}/iterations:60/real_time")
        if b:
            fps = b["fps"]
            row(f"offscreen 1280x720, {label}, quality {q}", ">= 90 fps" if q == 3 else "(report)", f"{fps:.1f} fps",
                fps >= 90 if q == 3 else None)
        else:
            missing(f"offscreen 1280x720, {label}, quality {q}", ">= 90 fps" if q == 3 else "(report)")
draw2 = bench("draw2")
for key, label in arenas:
    b = draw2.get(f"arenaFrame/{key}/3/iterations:60/real_time")
    if b:
        row(f"offscreen on 2 cores, {label}, quality 3", "(report)", f"{b['fps']:.1f} fps", None)

# 3. Start-up.
floor = proc("exec_floor")
floor_ms = statistics.median([w for w, _, _, _ in floor]) * 1000 if floor else 0.0
for kind in ("Headless", "Offscreen"):
    found = benches("startup_" + kind.lower())
    if found:
        ms = statistics.median([b["real_time"] for b in found]) + floor_ms
        row(f"start-up to the menus taking input, {kind.lower()}", "<= 500 ms",
            f"{ms:.0f} ms (binary start {floor_ms:.0f} ms)", ms <= 500)
    else:
        missing(f"start-up to the menus taking input, {kind.lower()}", "<= 500 ms")
build = bench("build")
for key, label in arenas + [("Menus", "Menus")]:
    b = build.get(f"sceneBuild/{key}/iterations:15")
    target = "<= 150 ms" if key != "Menus" else "(report)"
    if b:
        ms = b["median_ms"]
        row(f"scene build with nav bake, {label} (median)", target, f"{ms:.1f} ms", ms <= 150 if key != "Menus" else None)
    else:
        missing(f"scene build with nav bake, {label} (median)", target)

# 4. Memory.
if m:
    mb = max(k for _, _, _, k in m) / 1024
    row("peak resident, headless survival match (3600 frames)", "<= 64 MB", f"{mb:.1f} MB", mb <= 64)
o = proc("memory_offscreen")
if o:
    mb = max(k for _, _, _, k in o) / 1024
    row("peak resident, offscreen survival (300 frames)", "<= 200 MB", f"{mb:.1f} MB", mb <= 200)
else:
    missing("peak resident, offscreen survival (300 frames)", "<= 200 MB")

# 5. Profile store.
p = bench("prefs").get("BM_SqliteSetGetInt")
if p:
    us = p["median_us"]
    row("profile store: set then get (median, wall)", "<= 50 us", f"{us:.1f} us", us <= 50)
else:
    missing("profile store: set then get (median, wall)", "<= 50 us")

# 6. Heap allocations of sustained automatic fire, in steady state.
a = bench("shots").get("sustainedFire/iterations:1")
if a:
    row("heap allocations per rifle shot, steady automatic fire (Arena)", "(report)",
        f"{a['allocs_per_shot']:.2f} ({a['shot_allocs_per_frame']:.2f} a frame)", None)
else:
    missing("heap allocations per rifle shot, steady automatic fire (Arena)", "(report)")
for key, what in (("botShots/iterations:1", "soldier's shot (Arena)"),
                  ("zombieStrikes/iterations:1", "zombie's strike (Zombie Land)")):
    b = bench("shots").get(key)
    label = f"heap allocations a frame gains per {what}, slope"
    if b:
        row(label, "(report)", f"{b['allocs_per_attack']:.2f} ({b['attacks']:.0f} attacks)", None)
    else:
        missing(label, "(report)")

widths = [max(len(r[i]) for r in rows + [("figure", "target", "measured", "verdict")]) for i in range(4)]
line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
print(line(("figure", "target", "measured", "verdict")))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
misses = sum(r[3] == "MISS" for r in rows)
print(f"\n{cores} cores, load average {load_before} before and {load_after} after; "
      f"{sum(r[3] == 'pass' for r in rows)} pass, {misses} miss.")
