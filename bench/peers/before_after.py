#!/usr/bin/python3
"""Runs bench/PlotKindsBench.cpp of two builds (a baseline and a change) interleaved, case by case,
and prints per case the change's time and file size as ratios of the baseline's and the darkness of
each picture (the canvas's first paint, PNG at 300 dpi, PDF and SVG rasterised) beside the
baseline's. Made for changes that should leave every picture as it was: a time or size over 1.10
times the baseline's, or a darkness more than 1% apart, is marked "!".

The cases: every kind on the steady 10^6-row data, whole and zoomed to the middle tenth of X and
Y (PlotKindsBench's LUMETRAX_KINDS_ZOOM), drawn solid, and in the styles that apply to it:
dashed and dotted lines, translucent colour, hollow marks (LUMETRAX_KINDS_STYLE). Each case runs
once on each side, the order swapped from case to case; a case whose time ratio is more than 10%
off is measured `--again` more times on each side and reported by its medians.

Usage (release builds of both trees, from anywhere):
    taskset -c 6,7 /usr/bin/python3 bench/peers/before_after.py --before OLD/bench/PlotKindsBench
        --after NEW/bench/PlotKindsBench [--rows 1000000] [--kinds line,step] [--again 2]
        [--out run.json] [--keep DIR]
    /usr/bin/python3 bench/peers/before_after.py --from run.json
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from PIL import Image

KINDS = ["line", "scatter", "lineSymbol", "step", "stick", "area", "column", "stackedColumn", "errorBars",
         "bubble", "box", "violin", "polar", "radar", "ternary", "pie", "heatmap"]
MEASURES = ["paint", "png", "pdf", "svg"]
# The styles beyond solid that change how a kind is drawn.
STYLES = {
    "dash": {"line", "lineSymbol", "step", "stick", "area", "errorBars", "polar", "radar", "ternary"},
    "dot": {"line", "lineSymbol", "step", "area", "errorBars", "polar", "ternary"},
    "translucent": {"line", "scatter", "lineSymbol", "step", "stick", "area", "column", "stackedColumn",
                    "errorBars", "bubble", "box", "violin", "polar", "radar", "ternary"},
    "hollow": {"scatter", "lineSymbol", "bubble", "box", "violin", "radar"},
}
EXTENSIONS = {"paint": "png", "png": "png", "pdf": "pdf", "svg": "svg"}


def cases(kinds):
    for kind in kinds:
        for style in ["solid"] + [s for s, used in STYLES.items() if kind in used]:
            for zoom in ["", "0.1"]:
                yield kind, style, zoom


def darkness(path, measure, scratch):
    """The mean darkness (0 white ... 1 black) of the picture, on white, rasterised at 100 dpi."""
    if measure in ("paint", "png"):
        image = Image.open(path)
    else:
        png = os.path.join(scratch, "raster.png")
        if measure == "pdf":
            subprocess.run(["pdftoppm", "-png", "-r", "100", "-singlefile", path, png[:-4]], check=True,
                           capture_output=True, timeout=600)
        else:
            subprocess.run(["rsvg-convert", "-d", "100", "-p", "100", "-b", "white", "-o", png, path], check=True,
                           capture_output=True, timeout=600)
        image = Image.open(png)
    image = image.convert("RGBA")
    white = Image.new("RGBA", image.size, (255, 255, 255, 255))
    grey = Image.alpha_composite(white, image).convert("L")
    histogram = grey.histogram()
    total = sum(histogram)
    return 1 - sum(value * count for value, count in enumerate(histogram)) / (255 * total)


def digest(path):
    """The file's SHA-256, a PDF's creation date left out."""
    with open(path, "rb") as f:
        data = f.read()
    return hashlib.sha256(re.sub(rb"/CreationDate \(D:[0-9Z+'-]*\)", b"", data)).hexdigest()


def run_side(bench, kind, style, zoom, rows, keep):
    env = dict(os.environ, LUMETRAX_KINDS_ROWS=str(rows), LUMETRAX_KINDS_STYLE=style, LUMETRAX_KINDS_ZOOM=zoom,
               LUMETRAX_KINDS_KEEP=keep, LUMETRAX_KINDS_LIMIT="120", QT_QPA_PLATFORM="offscreen")
    pattern = "^BM_PlotKind/%s/steady/(%s)/" % (kind, "|".join(MEASURES))
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_format=json"], env=env,
                         capture_output=True, text=True, timeout=3600)
    report = json.loads(out.stdout[out.stdout.index("{"):])
    result = {}
    for b in report["benchmarks"]:
        measure = b["name"].split("/")[3]
        if b.get("error_occurred"):
            result[measure] = {"error": b.get("error_message", "error")}
        elif b.get("over_limit"):
            result[measure] = {"error": "over the limit of %g s" % b.get("limit_s", 0)}
        else:
            result[measure] = {"seconds": b["seconds"], "bytes": b["bytes"]}
    return result


def measure_case(args, kind, style, zoom, flip, scratch):
    sides = [("before", args.before), ("after", args.after)]
    if flip:
        sides.reverse()
    row = {}
    for name, bench in sides:
        keep = os.path.join(scratch, name)
        shutil.rmtree(keep, ignore_errors=True)
        row[name] = run_side(bench, kind, style, zoom, args.rows, keep)
    # A picture whose bytes are the baseline's has its darkness: it is rasterised once.
    for m in MEASURES:
        paths = {}
        for name in ("before", "after"):
            cell = row[name].get(m)
            if cell and "error" not in cell:
                paths[name] = os.path.join(scratch, name, "%s-steady-%d-%s.%s" % (kind, args.rows, m, EXTENSIONS[m]))
        same = len(paths) == 2 and digest(paths["before"]) == digest(paths["after"])
        for name, path in paths.items():
            cell = row[name][m]
            cell["same"] = same
            if same and name == "after":
                cell["darkness"] = row["before"][m]["darkness"]
            else:
                cell["darkness"] = darkness(path, m, scratch)
            if args.keep:
                    target = os.path.join(args.keep, "%s-%s-%s-%s.%s" % (kind, style, zoom or "whole", name,
                                                                          os.path.basename(path)))
                    shutil.copy(path, target)
    return row


def again(args, kind, style, zoom, measure, row):
    """More runs of one measure on both sides; the medians replace the first times."""
    times = {"before": [row["before"][measure]["seconds"]], "after": [row["after"][measure]["seconds"]]}
    for k in range(args.again):
        for name in (["after", "before"] if k % 2 == 0 else ["before", "after"]):
            bench = args.before if name == "before" else args.after
            env = dict(os.environ, LUMETRAX_KINDS_ROWS=str(args.rows), LUMETRAX_KINDS_STYLE=style,
                       LUMETRAX_KINDS_ZOOM=zoom, QT_QPA_PLATFORM="offscreen")
            out = subprocess.run([bench, "--benchmark_filter=^BM_PlotKind/%s/steady/%s/" % (kind, measure),
                                  "--benchmark_format=json"], env=env, capture_output=True, text=True, timeout=3600)
            report = json.loads(out.stdout[out.stdout.index("{"):])
            times[name].append(report["benchmarks"][0]["seconds"])
    for name in times:
        row[name][measure]["seconds"] = statistics.median(times[name])
        row[name][measure]["runs"] = len(times[name])


def flagged(row, measure):
    b, a = row["before"].get(measure, {}), row["after"].get(measure, {})
    if "error" in b or "error" in a or not b or not a:
        return True
    return a["seconds"] > 1.10 * b["seconds"] + 0.005


def table(rows):
    print("| kind | style | view | measure | time before (s) | after/before | bytes before | after/before | "
          "darkness before | after | same bytes | |")
    print("| --- | --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- |")
    worst = {"time": 0, "bytes": 0, "dark": 0}
    for r in rows:
        for m in MEASURES:
            b, a = r["before"].get(m, {}), r["after"].get(m, {})
            if "error" in b or "error" in a or not b or not a:
                print("| %s | %s | %s | %s | %s | %s | | | | | | ! |" % (r["kind"], r["style"], r["view"], m,
                                                                  b.get("error", ""), a.get("error", "")))
                continue
            t = a["seconds"] / b["seconds"] if b["seconds"] > 0 else 1
            s = a["bytes"] / b["bytes"] if b["bytes"] > 0 else 1
            d = abs(a["darkness"] - b["darkness"]) / max(b["darkness"], 1e-9)
            mark = "!" if (t > 1.10 and a["seconds"] - b["seconds"] > 0.005) or s > 1.10 or d > 0.01 else ""
            worst["time"] = max(worst["time"], t if a["seconds"] - b["seconds"] > 0.005 else 0)
            worst["bytes"] = max(worst["bytes"], s)
            worst["dark"] = max(worst["dark"], d)
            print("| %s | %s | %s | %s | %.3f | %.2f | %s | %s | %.4f | %.4f | %s | %s |" % (
                r["kind"], r["style"], r["view"], m, b["seconds"], t, int(b["bytes"]) if m != "paint" else "",
                "%.3f" % s if m != "paint" else "", b["darkness"], a["darkness"], "yes" if a.get("same") else "no",
                mark))
    print()
    same = sum(1 for r in rows for m in MEASURES if r["after"].get(m, {}).get("same"))
    print("%d of %d pictures byte for byte the baseline's" % (same, len(rows) * len(MEASURES)))
    print("worst: time %.2f (ignoring changes under 5 ms), bytes %.3f, darkness apart %.2f%%" % (
        worst["time"], worst["bytes"], 100 * worst["dark"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before")
    parser.add_argument("--after")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--again", type=int, default=4)
    parser.add_argument("--out")
    parser.add_argument("--keep")
    parser.add_argument("--from", dest="saved")
    args = parser.parse_args()
    if args.saved:
        with open(args.saved) as f:
            table(json.load(f))
        return
    if not args.before or not args.after:
        parser.error("--before and --after name the two PlotKindsBench programs")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    rows = []
    scratch = tempfile.mkdtemp(prefix="before-after-")
    try:
        for k, (kind, style, zoom) in enumerate(cases(args.kinds.split(","))):
            row = measure_case(args, kind, style, zoom, k % 2 == 1, scratch)
            for m in MEASURES:
                if args.again > 0 and flagged(row, m) and "error" not in row["before"].get(m, {"error": 1}) \
                        and "error" not in row["after"].get(m, {"error": 1}):
                    again(args, kind, style, zoom, m, row)
            row.update(kind=kind, style=style, view="zoomed" if zoom else "whole")
            rows.append(row)
            print("%s %s %s done" % (kind, style, zoom or "whole"), file=sys.stderr, flush=True)
            if args.out:
                with open(args.out, "w") as f:
                    json.dump(rows, f)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    table(rows)


if __name__ == "__main__":
    main()
