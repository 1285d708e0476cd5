#!/usr/bin/env python3
"""Compares the navigator's maneuvers with routino's turn instructions.

usage: routino_compare.py --extract FILE --data DIR [--pairs N] [--seed S]
                          [--work DIR] [--guide PROGRAM] [--table FILE]

Plans N seeded routes (default 500, seed 22) between random points on the
car roads of an OpenStreetMap extract with both routers: the navigator's
planner through roavel_guide (on DIR, the folder holding the map package
roavel_mapc compiled from the same extract) and routino (Debian package
routino: planetsplitter builds its database in the work folder, routino-router
plans the quickest car route and writes its text output). The turn at every
junction that both routes pass (the same place, within 15 m) is compared:
routino's turn (-4..+4 in 45-degree steps, + to the right) against the
navigator's: first at each maneuver the navigator announces where routino
lists the junction too and both routes enter and leave it by the same roads
(as routino's 45-degree bearings tell), then at every junction both pass
that way, by the navigator's class of the junction alone.

It prints the counts, the agreement and every kind of disagreement with
examples; --table writes one line per junction compared.
"""
import argparse
import math
import os
import random
import subprocess
import sys
from collections import Counter, defaultdict

MATCH_METRES = 15.0
CAR_ROADS = "w/highway=motorway,trunk,primary,secondary,tertiary,unclassified,residential"


def metres(a, b):
    lat = math.radians((a[1] + b[1]) / 2)
    dx = (a[0] - b[0]) * 111320 * math.cos(lat)
    dy = (a[1] - b[1]) * 110540
    return math.hypot(dx, dy)


def road_nodes(extract, work):
    roads = os.path.join(work, "roads.osm.pbf")
    subprocess.run(["osmium", "tags-filter", extract, CAR_ROADS, "-o", roads, "-O"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = subprocess.run(["osmium", "cat", roads, "-f", "opl"], check=True, capture_output=True,
                         text=True).stdout
    nodes = []
    for line in out.splitlines():
        if not line.startswith("n"):
            continue
        x = y = None
        for f in line.split():
            if f.startswith("x") and len(f) > 1:
                x = float(f[1:])
            elif f.startswith("y") and len(f) > 1:
                y = float(f[1:])
        if x is not None and y is not None:
            nodes.append((x, y))
    return nodes


def roundabout_nodes(extract, work):
    """The nodes of roundabouts (junction=roundabout), for telling apart
    what happens on them."""
    ways = os.path.join(work, "roundabouts.osm.pbf")
    subprocess.run(["osmium", "tags-filter", extract, "w/junction=roundabout", "-o", ways, "-O"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = subprocess.run(["osmium", "cat", ways, "-f", "opl"], check=True, capture_output=True,
                         text=True).stdout
    grid = defaultdict(list)
    for line in out.splitlines():
        if line.startswith("n"):
            f = {w[0]: w[1:] for w in line.split() if w[0] in "xy" and len(w) > 1}
            if "x" in f and "y" in f:
                p = (float(f["x"]), float(f["y"]))
                grid[(round(p[0], 3), round(p[1], 3))].append(p)
    return grid


def near_roundabout(grid, lon, lat, reach=25.0):
    for dx in (-0.001, 0, 0.001):
        for dy in (-0.001, 0, 0.001):
            for p in grid.get((round(lon + dx, 3), round(lat + dy, 3)), ()):
                if metres(p, (lon, lat)) <= reach:
                    return True
    return False


def make_pairs(nodes, count, seed):
    rng = random.Random(seed)
    pairs = []
    while len(pairs) < count:
        a, b = rng.choice(nodes), rng.choice(nodes)
        if metres(a, b) >= 1000:
            pairs.append((a, b))
    return pairs


def routino_db(extract, work):
    if not os.path.exists(os.path.join(work, "and-nodes.mem")):
        subprocess.run(["planetsplitter", "--dir=" + work, "--prefix=and",
                        "--tagging=/usr/share/routino/tagging.xml", extract], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def routino_route(work, a, b):
    """Routino's junctions: (lon, lat, turn, bearing before, bearing after,
    angle) for every junction its text output lists; the turn as it prints
    it (-4..+4), the bearings in 45-degree steps, and the angle in degrees
    (+ to the right) from the bearings of its full output, of the segments
    into and out of the junction."""
    out = os.path.join(work, "quickest.txt")
    full = os.path.join(work, "quickest-all.txt")
    for f in (out, full):
        if os.path.exists(f):
            os.remove(f)
    r = subprocess.run(["routino-router", "--dir=" + work, "--prefix=and",
                        "--profiles=/usr/share/routino/profiles.xml",
                        "--translations=/usr/share/routino/translations.xml",
                        "--transport=motorcar", "--quickest", "--output-text",
                        "--output-text-all", "--quiet",
                        "--lon1=%.7f" % a[0], "--lat1=%.7f" % a[1],
                        "--lon2=%.7f" % b[0], "--lat2=%.7f" % b[1]],
                       cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0 or not os.path.exists(out) or not os.path.exists(full):
        return None
    points = []
    with open(full) as f:
        for line in f:
            if not line.startswith("#"):
                cols = line.rstrip("\n").split("\t")
                if len(cols) >= 10:
                    points.append((cols[0].strip(), cols[1].strip(), cols[9].strip()))
    where = {(p[0], p[1]): i for i, p in enumerate(points)}
    junctions = []
    previous = None
    with open(out) as f:
        for line in f:
            if line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 9:
                continue
            bearing = int(cols[8]) if cols[8].strip() else None
            if cols[6].startswith("Junct"):
                angle = None
                i = where.get((cols[0].strip(), cols[1].strip()))
                if i is not None and i + 1 < len(points) and points[i][2] and points[i + 1][2]:
                    angle = (float(points[i + 1][2]) - float(points[i][2]) + 180) % 360 - 180
                junctions.append((float(cols[1]), float(cols[0]), int(cols[7]), previous, bearing,
                                  angle))
            previous = bearing
    return junctions


def guide_routes(guide, data, pairs, work):
    path = os.path.join(work, "pairs.txt")
    with open(path, "w") as f:
        for a, b in pairs:
            f.write("%.7f %.7f %.7f %.7f\n" % (a[0], a[1], b[0], b[1]))
    out = subprocess.run([guide, data, "--pairs", path, "--junctions", "--maneuvers"], check=True,
                         capture_output=True, text=True).stdout
    routes = []
    for line in out.splitlines():
        f = line.split()
        if f[0] == "route":
            routes.append(None if f[2] == "none" else {"junctions": [], "maneuvers": []})
        elif f[0] == "junction" and routes and routes[-1] is not None:
            routes[-1]["junctions"].append((float(f[4]), float(f[5]), int(f[2]), float(f[3]),
                                            float(f[6]), float(f[7])))
        elif f[0] == "maneuver" and routes and routes[-1] is not None:
            routes[-1]["maneuvers"].append((float(f[4]), float(f[5]), f[2]))
    return routes


def ours_side(turn_class):
    return {1: "right", 5: "right", 3: "left", 6: "left", 2: "straight", 7: "straight",
            4: "back"}.get(turn_class, "?")


def maneuver_side(word):
    return {"right": "right", "keep-right": "right", "left": "left", "keep-left": "left",
            "back": "back"}.get(word, "straight")


def routino_side(turn):
    if abs(turn) == 4:
        return "back"
    return "right" if turn > 0 else "left" if turn < 0 else "straight"


def angle_side(angle):
    """Routino's own angle read symmetrically: a turn from 22.5 degrees on
    (its slight turns), a turn back from 157.5."""
    if abs(angle) >= 157.5:
        return "back"
    return "right" if angle >= 22.5 else "left" if angle <= -22.5 else "straight"


def compass(bins):
    """Routino's bearing (45-degree steps clockwise from north) in degrees."""
    return None if bins is None else (bins * 45) % 360


def apart(a, b):
    d = abs(a - b) % 360
    return min(d, 360 - d)


def same_way(j, r):
    """Both routes enter and leave the junction by the same roads, as far as
    routino's 45-degree bearings tell (within 67.5 degrees each way)."""
    approach, departure = (360 - j[4]) % 360, (360 - j[5]) % 360  # to clockwise
    before, after = compass(r[3]), compass(r[4])
    return ((before is None or apart(approach, before) <= 67.5) and
            (after is None or apart(departure, after) <= 67.5))


def nearest(points, lon, lat):
    best = None
    for p in points:
        d = metres((lon, lat), (p[0], p[1]))
        if d <= MATCH_METRES and (best is None or d < best[0]):
            best = (d, p)
    return None if best is None else best[1]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--extract", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--pairs", type=int, default=500)
    p.add_argument("--seed", type=int, default=22)
    p.add_argument("--work", default="routino_work")
    p.add_argument("--guide", default="roavel_guide")
    p.add_argument("--table")
    p.add_argument("--pair-set", choices=["own", "route-checks"], default="own",
                   help="own: N pairs of car-road nodes drawn with --seed; route-checks: the "
                        "pairs of the route planning checks (roavel_guide --route-pairs: 500 "
                        "junction pairs, seed 19)")
    a = p.parse_args()
    os.makedirs(a.work, exist_ok=True)
    if a.pair_set == "route-checks":
        out = subprocess.run([a.guide, "--route-pairs", a.extract], check=True,
                             capture_output=True, text=True).stdout
        pairs = [((float(f[0]), float(f[1])), (float(f[2]), float(f[3])))
                 for f in (line.split() for line in out.splitlines()) if len(f) == 4]
    else:
        pairs = make_pairs(road_nodes(a.extract, a.work), a.pairs, a.seed)
    routino_db(a.extract, a.work)
    rings = roundabout_nodes(a.extract, a.work)
    ours = guide_routes(a.guide, a.data, pairs, a.work)
    counts = Counter()
    kinds = defaultdict(list)
    junction_kinds = Counter()
    bias = Counter()
    table = []
    for i, (pair, route) in enumerate(zip(pairs, ours)):
        theirs = routino_route(a.work, *pair)
        if route is None or theirs is None:
            counts["routes without a route from " + ("us" if route is None else "routino")] += 1
            continue
        counts["routes"] += 1
        # Every junction both routes pass the same way: the turn as each sees it.
        for r in theirs:
            j = nearest(route["junctions"], r[0], r[1])
            if j is None:
                counts["routino junctions our route does not pass"] += 1
                continue
            if not same_way(j, r):
                counts["junctions both pass, by different roads"] += 1
                continue
            counts["junctions both pass the same way"] += 1
            if r[5] is None:
                continue
            mine, theirs_side = ours_side(j[2]), angle_side(r[5])
            if mine == theirs_side:
                counts["junctions agreeing"] += 1
            else:
                junction_kinds["%s here, routino %s" % (mine, theirs_side)] += 1
        # The maneuvers we announce at a junction routino lists too.
        for m in route["maneuvers"]:
            r = nearest(theirs, m[0], m[1])
            if r is None:
                counts["maneuvers at no routino junction"] += 1
                continue
            j = nearest(route["junctions"], m[0], m[1])
            if j is not None and not same_way(j, r):
                counts["maneuvers where the routes part"] += 1
                continue
            ring = near_roundabout(rings, m[0], m[1])
            mine = maneuver_side(m[2])
            printed = routino_side(r[2])
            counts["maneuvers at a junction routino lists"] += 1
            counts["... agreeing with routino's printed turn"] += mine == printed
            if r[5] is None:
                counts["maneuvers where routino's angle is unknown"] += 1
                continue
            theirs_side = angle_side(r[5])
            bias[(r[2], int((r[5] + 180) // 22.5) * 22.5 - 180)] += 1
            if mine == "straight" or theirs_side == "straight":
                counts["maneuvers routino sees as straight on, or we as a road change"] += 1
                kinds["%s here, routino straight on (%.0f degrees)%s" % (
                    m[2], r[5], " at a roundabout" if ring else "")].append(
                        (i, m[0], m[1], j[3] if j else 0))
                continue
            counts["turns both report"] += 1
            counts["turns both report, off roundabouts"] += not ring
            agree = mine == theirs_side
            if agree:
                counts["turns agreeing"] += 1
                counts["turns agreeing, off roundabouts"] += not ring
            else:
                kind = "%s here, routino %s (%.0f degrees)%s" % (m[2], theirs_side, r[5],
                                                               " at a roundabout" if ring else "")
                kinds[kind].append((i, m[0], m[1], j[3] if j else 0))
            table.append("%d %.6f %.6f routino %+d %.1f %s ours %s %.1f %s" %
                         (i, m[0], m[1], r[2], r[5], theirs_side, m[2], j[3] if j else 0,
                          "agree" if agree else "differ"))
    print("routes compared: %d of %d" % (counts["routes"], len(pairs)))
    for k, v in sorted(counts.items()):
        print("  %s: %d" % (k, v))
    both = counts["turns both report"]
    if both:
        print("turn direction agrees at %.2f%% of the turns both report (%d of %d)" %
              (100.0 * counts["turns agreeing"] / both, counts["turns agreeing"], both))
    off = counts["turns both report, off roundabouts"]
    if off:
        print("  off roundabouts (25 m from every junction=roundabout node): %.2f%% (%d of %d)" %
              (100.0 * counts["turns agreeing, off roundabouts"] / off,
               counts["turns agreeing, off roundabouts"], off))
    print("routino's printed turn against its own angle (turn, angle from):")
    for (turn, start), n in sorted(bias.items()):
        print("  %+d  %6.1f..%6.1f  %5d" % (turn, start, start + 22.5, n))
    print("maneuver disagreements by kind (side, or a turn one side calls straight on):")
    for kind, cases in sorted(kinds.items(), key=lambda kv: -len(kv[1])):
        turns = sorted(c[3] for c in cases)
        print("  %-58s %5d  our turn values %.0f..%.0f, e.g. route %d at %.6f,%.6f" %
              (kind, len(cases), turns[0], turns[-1], cases[0][0], cases[0][1], cases[0][2]))
    passed = counts["junctions both pass the same way"]
    if passed:
        print("at every junction both pass the same way, the class agrees at %.2f%% (%d of %d);"
              " the rest:" % (100.0 * counts["junctions agreeing"] / passed,
                              counts["junctions agreeing"], passed))
        for kind, n in junction_kinds.most_common():
            print("  %-44s %5d" % (kind, n))
    if a.table:
        with open(a.table, "w") as f:
            f.write("\n".join(table) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
