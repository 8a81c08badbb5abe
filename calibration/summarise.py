#!/usr/bin/env python3
"""Summary of one calibration run: summarise.py MANIFEST RESULTS [WALL_SECONDS]

RESULTS holds lines "file<TAB>MOS". Prints per condition the mean and range of the MOS, the
clean forms (family "form") against each talker's clean file, then the totals: clean mean and
minimum, the clean forms' mean, minimum and largest drop, the share of within-family pairs of
levels in the right order (per talker; a tie counts as wrong) over the families made from the
clean file and over those made from its gated form, the conditions whose mean exceeds the
clean mean, the gaps of the severe levels and of the level changes to clean, and the wall time.
"""
import sys
from collections import defaultdict

SEVERE = ["white0", "pink0", "clicks10", "clip20", "droplen300"]
# Families made from the gated clean form (zero pauses) rather than from the clean file.
GATED_FAMILIES = ("gdroplen", "gdropnum", "gdeadair")
# A clean form should score within this of its talker's clean file.
FORM_TOLERANCE = 0.3


def main():
    manifest, results = sys.argv[1], sys.argv[2]
    wall = float(sys.argv[3]) if len(sys.argv) > 3 else None
    mos = {}
    for line in open(results):
        f, v = line.split("\t")
        mos[f] = float(v)
    rows = []
    for i, line in enumerate(open(manifest)):
        if i == 0:
            continue
        f, talker, family, rank = line.rstrip("\n").split("\t")
        cond = f.split("__", 1)[1][:-4]
        rows.append((f, talker, family, int(rank), cond))
    missing = [r[0] for r in rows if r[0] not in mos]
    if missing:
        print(f"no MOS for {len(missing)} files, first {missing[0]}")
    by_cond = defaultdict(list)
    cond_info = {}
    per = {}
    for f, talker, family, rank, cond in rows:
        if f in mos:
            by_cond[cond].append(mos[f])
            per[(talker, cond)] = mos[f]
        cond_info[cond] = (family, rank)
    order = sorted(cond_info, key=lambda c: (c != "clean", cond_info[c][0], cond_info[c][1], c))
    mean = {c: sum(v) / len(v) for c, v in by_cond.items() if v}
    clean = mean.get("clean", float("nan"))
    print(f"{'family':<10} {'condition':<18} {'rank':>4} {'n':>3} {'mean':>6} {'min':>6} {'max':>6}")
    for c in order:
        v = by_cond[c]
        if not v:
            continue
        fam, rank = cond_info[c]
        print(f"{fam:<10} {c:<18} {rank:>4} {len(v):>3} {mean[c]:6.2f} {min(v):6.2f} {max(v):6.2f}")
    # Pairs of levels inside each graded family, per talker.
    talkers = sorted({r[1] for r in rows})
    fams = defaultdict(list)
    for c, (fam, rank) in cond_info.items():
        if rank > 0:
            fams[fam].append((rank, c))
    good = ties = total = 0
    mgood = mtotal = 0
    split = {False: [0, 0], True: [0, 0]}  # gated family: [right, total]
    famshare = {}
    for fam, levels in sorted(fams.items()):
        fg = ft = 0
        for a in levels:
            for b in levels:
                if a[0] >= b[0]:
                    continue  # a milder than b
                for t in talkers:
                    if (t, a[1]) in per and (t, b[1]) in per:
                        total += 1
                        ft += 1
                        split[fam in GATED_FAMILIES][1] += 1
                        if per[(t, a[1])] > per[(t, b[1])]:
                            good += 1
                            fg += 1
                            split[fam in GATED_FAMILIES][0] += 1
                        elif per[(t, a[1])] == per[(t, b[1])]:
                            ties += 1
                mtotal += 1
                mgood += mean[a[1]] > mean[b[1]]
        famshare[fam] = (fg, ft)
    # Clean forms against the talker's own clean file.
    forms = [c for c in order if cond_info[c][0] == "form"]
    drops = []  # (drop, talker, form)
    if forms:
        print()
        print(f"{'clean form':<18} {'n':>3} {'mean':>6} {'min':>6} {'max':>6} {'drop':>6} {'within':>6}")
        for c in forms:
            d = [(per[(t, "clean")] - per[(t, c)], t, c) for t in talkers
                 if (t, c) in per and (t, "clean") in per]
            if not d:
                continue
            drops.extend(d)
            worst = max(d)
            near = sum(1 for x in d if abs(x[0]) <= FORM_TOLERANCE)
            v = by_cond[c]
            print(f"{c:<18} {len(v):>3} {mean[c]:6.2f} {min(v):6.2f} {max(v):6.2f} {worst[0]:6.2f} "
                  f"{near:>3}/{len(d):<3}")
    print()
    print("within-family order per family: " +
          ", ".join(f"{f} {g}/{t}" for f, (g, t) in sorted(famshare.items())))
    print(f"clean: mean {clean:.2f}, min {min(by_cond['clean']):.2f}")
    if drops:
        fv = [per[(t, c)] for _, t, c in drops]
        worst = max(drops)
        off = sum(1 for x in drops if abs(x[0]) > FORM_TOLERANCE)
        print(f"clean forms: mean {sum(fv) / len(fv):.2f}, min {min(fv):.2f}, largest drop from "
              f"the talker's clean file {worst[0]:.2f} ({worst[1]} {worst[2]}), "
              f"{off} of {len(drops)} more than {FORM_TOLERANCE} off")
    if total:
        print(f"pairs in right order: {good} of {total} ({100.0 * good / total:.1f} %), ties {ties}")
        for gated, name in ((False, "families of the clean file"), (True, "families of the gated form")):
            g, n = split[gated]
            if n:
                print(f"  {name}: {g} of {n} ({100.0 * g / n:.1f} %)")
    if mtotal:
        print(f"pairs of condition means in right order: {mgood} of {mtotal} ({100.0 * mgood / mtotal:.1f} %)")
    above = [c for c in order if c != "clean" and cond_info[c][0] not in ("level", "form")
             and mean.get(c, 0) > clean]
    print(f"degraded conditions above the clean mean: {len(above)}" + (f" ({' '.join(above)})" if above else ""))
    print("severe levels, gap below clean: " +
          ", ".join(f"{c} {clean - mean[c]:.2f}" for c in SEVERE if c in mean))
    print("level changes, gap to clean: " +
          ", ".join(f"{c} {mean[c] - clean:+.2f}" for c in order if cond_info[c][0] == "level"))
    if wall is not None:
        print(f"wall time: {wall:.1f} s for {len(mos)} files")


if __name__ == "__main__":
    main()
