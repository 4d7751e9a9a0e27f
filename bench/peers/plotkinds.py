#!/usr/bin/python3
"""Runs bench/PlotKindsBench.cpp and its matplotlib peer (plotkinds_peer.py) interleaved in rounds
and prints, per plot kind and data set, the medians of our canvas first paint and PNG, PDF and SVG
exports beside matplotlib's, their ratio and the target:

- where matplotlib has the kind and draws the 10^6 rows within the limit: at most the peer's time
  (for the scatter's PDF and SVG: at most 1.5 times it, a file at most 2.5 times matplotlib's and a
  peak of at most 400 MiB);
- otherwise at most 3 times our own line of the same rows, data and measure (the line is therefore
  always measured too).

Each case (kind, data, measure) runs once per round on each side, the two sides one after the
other, the order swapped every round, so that a slow moment of the shared machine touches both
alike. A case over the time limit at 10^6 rows is reported as such with its 10^5-row time and is
measured at 10^5 only in the later rounds.

Usage (from the repository root, on a release build):
    taskset -c 2-7 /usr/bin/python3 bench/peers/plotkinds.py [--bench build/rel/bench/PlotKindsBench]
        [--rounds 3] [--kinds step,stick] [--data steady,sweeps] [--measures paint,png,pdf,svg]
        [--limit 60] [--limit-for step=120,radar=30] [--canvas 800x600] [--out run.json]
    /usr/bin/python3 bench/peers/plotkinds.py --from run.json     # the tables of a saved run again
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

KINDS = ["line", "scatter", "lineSymbol", "step", "stick", "area", "column", "stackedColumn", "errorBars",
         "bubble", "box", "violin", "polar", "radar", "ternary", "pie", "heatmap"]
DATA = ["steady", "sweeps", "retraced"]
MEASURES = ["paint", "png", "pdf", "svg"]
DATA_TITLES = {
    "steady": "a steady noisy series, X rising steadily",
    "sweeps": "sweeps of 1,000 points, X running over the same range again and again",
    "retraced": "the same 1,000 points (X = Y = row mod 1000) retraced again and again",
}
MEASURE_TITLES = {"paint": "first paint", "png": "PNG 300 dpi", "pdf": "PDF", "svg": "SVG"}


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# Running the two sides.


def run_ours(bench, kind, data, measure, rows, limit, canvas):
    env = dict(os.environ, LUMETRAX_KINDS_ROWS=",".join(map(str, rows)), LUMETRAX_KINDS_LIMIT=str(limit),
               LUMETRAX_KINDS_CANVAS=canvas)
    cmd = [bench, "--benchmark_filter=^BM_PlotKind/%s/%s/%s/" % (kind, data, measure), "--benchmark_format=json"]
    try:
        done = subprocess.run(cmd, env=env, capture_output=True, text=True,
                              timeout=(limit + 360) * len(rows) + 120)
    except subprocess.TimeoutExpired:
        return {"error": "the bench did not end"}
    try:
        runs = json.loads(done.stdout)["benchmarks"]
    except (ValueError, KeyError):
        return {"error": "no result (exit %d): %s" % (done.returncode, done.stderr.strip()[-300:])}
    if not runs:
        return {"error": "no such case in the bench"}
    r = runs[0]
    if r.get("error_occurred"):
        return {"error": r.get("error_message", "failed")}
    digests = {}
    for item in r.get("label", "").split()[1:]:
        n, _, hexdigits = item.partition(":")
        digests[n] = hexdigits
    out = {k: r.get(k) for k in ("rows", "over_limit", "seconds", "measured_rows", "measured_s", "cpu_s", "bytes",
                                 "peak_MiB", "growth_MiB")}
    out["digests"] = digests
    return out


def run_peer(kind, data, measure, rows, limit, canvas):
    # In this process: the peer forks a child per measurement itself, and matplotlib is imported
    # and the data are read once instead of once per case.
    try:
        return peer().run_case(kind, data, measure, rows, limit, tuple(int(v) for v in canvas.split("x")),
                               "/tmp/lumetrax-peers")
    except Exception as e:  # noqa: B902 - reported in the table, the run goes on
        return {"error": "%s: %s" % (type(e).__name__, e)}


def peer():
    if "plotkinds_peer" not in sys.modules:
        sys.path.insert(0, HERE)
    import plotkinds_peer
    return plotkinds_peer


class Plan:
    """Which row counts each side of each case is tried at: the whole list the first time; only
    the largest once it was measured there; only the largest that finished once the largest went
    over the limit; nothing once even the smallest did."""

    def __init__(self, rows):
        self.rows = rows
        self.state = {}

    def rows_for(self, key):
        return self.state.get(key, self.rows)

    def learn(self, key, planned, result):
        if result.get("error") or result.get("call", "") is None:
            return
        if planned[-1] != self.rows[-1]:
            if result.get("over_limit"):
                self.state[key] = []
        elif not result.get("over_limit"):
            self.state[key] = [self.rows[-1]]
        elif result.get("measured_rows"):
            self.state[key] = [int(result["measured_rows"])]
        else:
            self.state[key] = []


def sample(result, planned, largest):
    """One round's figures: the time at the largest row count (None when over the limit) and the
    largest smaller count measured, with its time."""
    s = {"error": result.get("error"), "call": result.get("call", "ours"), "digests": result.get("digests", {})}
    if s["error"] or s["call"] is None:
        return s
    measured_rows = int(result.get("measured_rows") or 0)
    if measured_rows == largest and not result.get("over_limit"):
        s.update(full=result["measured_s"], cpu=result.get("cpu_s"), bytes=result.get("bytes"),
                 peak=result.get("peak_MiB"))
    else:
        s.update(full=None, small_rows=measured_rows or None, small=result.get("measured_s") if measured_rows else None)
    if planned and planned[-1] != largest:
        s["full"] = None  # known over the limit from an earlier round
    return s


def run(args):
    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in KINDS:
            sys.exit("unknown kind %s (kinds: %s)" % (k, ", ".join(KINDS)))
    if "line" not in kinds:
        kinds.insert(0, "line")  # the target of kinds matplotlib lacks
    data_sets = [d for d in args.data.split(",") if d]
    measures = [m for m in args.measures.split(",") if m]
    rows = [int(float(v)) for v in args.rows.split(",") if v]
    limits = {}
    for item in (args.limit_for or "").split(","):
        if "=" in item:
            k, v = item.split("=", 1)
            limits[k.strip()] = float(v)
    bench = args.bench
    if not os.path.isabs(bench):
        bench = os.path.join(ROOT, bench)
    if not os.access(bench, os.X_OK):
        sys.exit("no bench at %s: build the release target PlotKindsBench first (see bench/peers/README.md)" % bench)

    record = {
        "started": time.strftime("%Y-%m-%d %H:%M:%S"),
        "load_start": os.getloadavg(),
        "cpus": len(os.sched_getaffinity(0)),
        "commit": git_state(),
        "rounds": args.rounds, "rows": rows, "limit": args.limit, "limits": limits, "canvas": args.canvas,
        "kinds": kinds, "data": data_sets, "measures": measures,
        "samples": [],
    }
    plan = Plan(rows)
    begun = time.monotonic()
    for r in range(args.rounds):
        for data in data_sets:
            for kind in kinds:
                limit = limits.get(kind, args.limit)
                for measure in measures:
                    sides = ["ours", "peer"] if r % 2 == 0 else ["peer", "ours"]
                    for side in sides:
                        key = (side, kind, data, measure)
                        planned = plan.rows_for(key)
                        if not planned:
                            s = {"full": None, "small": None, "small_rows": None, "call": "ours", "digests": {},
                                 "error": None, "skipped": True}
                        else:
                            if side == "ours":
                                result = run_ours(bench, kind, data, measure, planned, limit, args.canvas)
                            else:
                                result = run_peer(kind, data, measure, planned, limit, args.canvas)
                            plan.learn(key, planned, result)
                            s = sample(result, planned, rows[-1])
                        s.update(round=r + 1, side=side, kind=kind, data=data, measure=measure)
                        record["samples"].append(s)
                        log("[round %d  %5.0f s]  %-13s %-6s %-5s %-4s  %s" % (
                            r + 1, time.monotonic() - begun, kind, data, measure, side, describe(s, limit)))
        if args.out:
            save(record, args.out)
    record["load_end"] = os.getloadavg()
    record["finished"] = time.strftime("%Y-%m-%d %H:%M:%S")
    if args.out:
        save(record, args.out)
    return record


def describe(s, limit):
    if s.get("error"):
        return "error: " + s["error"]
    if s.get("call") is None:
        return "(matplotlib has no such plot)"
    if s.get("full") is not None:
        return "%.3f s (cpu %.3f)" % (s["full"], s.get("cpu") or float("nan"))
    if s.get("small") is not None:
        return "over %g s; %.3f s at %s rows" % (limit, s["small"], rows_text(s["small_rows"]))
    return "over %g s" % limit


def save(record, path):
    with open(path + ".part", "w") as f:
        json.dump(record, f, indent=1)
    os.replace(path + ".part", path)


def git_state():
    try:
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                              timeout=30).stdout.strip()
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, timeout=30).stdout.strip()
        return head + (" (with uncommitted changes)" if dirty else "")
    except (OSError, subprocess.SubprocessError):
        return "unknown"


# ---------------------------------------------------------------------------------------------
# The report.


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summarise(record):
    """Per (data, kind, measure, side): median time at the largest count (inf when over the limit
    in most rounds), the median CPU time, file and peak, and the smaller count's median."""
    table = {}
    for s in record["samples"]:
        key = (s["data"], s["kind"], s["measure"], s["side"])
        table.setdefault(key, []).append(s)
    out = {}
    for key, samples in table.items():
        ok = [s for s in samples if not s.get("error")]
        errors = sorted({s["error"] for s in samples if s.get("error")})
        if ok and all(s.get("call") is None for s in ok):
            out[key] = {"absent": True}
            continue
        fulls = [s["full"] if s.get("full") is not None else math.inf for s in ok]
        smalls = [s["small"] for s in ok if s.get("small") is not None]
        small_rows = [s["small_rows"] for s in ok if s.get("small_rows")]
        out[key] = {
            "time": statistics.median(fulls) if fulls else None,
            "cpu": median([s.get("cpu") for s in ok if s.get("full") is not None]),
            "bytes": median([s.get("bytes") for s in ok if s.get("full") is not None]),
            "peak": median([s.get("peak") for s in ok if s.get("full") is not None]),
            "small": median(smalls),
            "small_rows": max(small_rows) if small_rows else None,
            "rounds": len(ok),
            "errors": errors,
            "call": next((s.get("call") for s in ok), None),
        }
    return out


def digest_problems(record):
    seen = {}
    for s in record["samples"]:
        for n, d in (s.get("digests") or {}).items():
            seen.setdefault((s["data"], n), {}).setdefault(s["side"], set()).add(d)
    problems = []
    for (data, n), sides in sorted(seen.items()):
        if "ours" in sides and "peer" in sides and sides["ours"] != sides["peer"]:
            problems.append("%s at %s rows: ours %s, matplotlib %s" % (
                data, n, ",".join(sorted(sides["ours"])), ",".join(sorted(sides["peer"]))))
    return problems


def fmt(t):
    if t is None:
        return "—"
    if math.isinf(t):
        return "over"
    return "%.3g" % t


def fmt_time(m, limit):
    """A side's figure: the median, or 'over the limit' with the smaller count's median."""
    if m is None:
        return "—"
    if m.get("absent"):
        return "—"
    if m.get("errors") and m.get("time") is None:
        return "error"
    t = m.get("time")
    if t is not None and not math.isinf(t):
        return "%.3g" % t
    text = "> %g" % limit
    if m.get("small") is not None:
        text += " (%s: %.3g)" % (rows_text(m["small_rows"]), m["small"])
    return text


def target_of(summary, data, kind, measure):
    """(target seconds or None, how it is set, extra checks)."""
    peer = summary.get((data, kind, measure, "peer"))
    peer_time = peer.get("time") if peer and not peer.get("absent") else None
    extra = []
    if peer_time is not None and not math.isinf(peer_time):
        if kind == "scatter" and measure in ("pdf", "svg"):
            if peer.get("bytes"):
                extra.append(("file", 2.5 * peer["bytes"]))
            extra.append(("peak", 400.0))
            return 1.5 * peer_time, "1.5 x matplotlib", extra
        return peer_time, "matplotlib", extra
    line = summary.get((data, "line", measure, "ours"))
    line_time = line.get("time") if line else None
    if line_time is not None and not math.isinf(line_time):
        why = "3 x our line" + ("" if peer is None or peer.get("absent") else " (matplotlib over the limit)")
        return 3 * line_time, why, extra
    return None, "no line figure", extra


def report(record):
    summary = summarise(record)
    rows = record["rows"]
    lines = []
    w = lines.append
    load_end = record.get("load_end")
    w("# Plot kinds at %s rows: ours against matplotlib" % rows_text(rows[-1]))
    w("")
    w("Tree %s; %s to %s; %d round(s), interleaved; time limit %g s per case%s; canvas %s; %d processors "
      "allowed; load average %s at the start%s." % (
          record["commit"], record["started"], record.get("finished", "(unfinished)"), record["rounds"],
          record["limit"], "".join(", %s %g s" % kv for kv in record["limits"].items()), record["canvas"],
          record["cpus"], "/".join("%.1f" % v for v in record["load_start"]),
          ", %s at the end" % "/".join("%.1f" % v for v in load_end) if load_end else ""))
    w("Times are medians of wall-clock seconds per round (CPU: the processor seconds of all the process's "
      "threads, which leave out waiting for a processor). '> limit' = over the time limit at %s rows, with "
      "the median at the largest smaller count that finished in brackets." % rows_text(rows[-1]))
    problems = digest_problems(record)
    if problems:
        w("")
        w("**THE DATA DIFFER between the two sides; the ratios mean nothing:** " + "; ".join(problems))
    peer_absent = sorted({k for (d, k, m, side), v in summary.items() if side == "peer" and v.get("absent")})
    if peer_absent:
        w("")
        w("matplotlib has no call for: %s (target: 3 x our line)." % ", ".join(peer_absent))

    for data in record["data"]:
        w("")
        w("## %s (%s)" % (data, DATA_TITLES.get(data, data)))
        w("")
        w("| kind | measure | ours s | ours CPU s | matplotlib call | matplotlib s | matplotlib CPU s | ratio | "
          "target s | target from | met | file MB ours / mpl | peak MiB ours / mpl |")
        w("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
        for kind in record["kinds"]:
            limit = record["limits"].get(kind, record["limit"])
            for measure in record["measures"]:
                ours = summary.get((data, kind, measure, "ours"))
                peer = summary.get((data, kind, measure, "peer"))
                if ours is None:
                    continue
                target, why, extra = target_of(summary, data, kind, measure)
                ours_t = ours.get("time")
                peer_t = peer.get("time") if peer and not peer.get("absent") else None
                ratio = "—"
                if ours_t is not None and peer_t is not None and not math.isinf(ours_t) and not math.isinf(peer_t):
                    ratio = "%.2f" % (ours_t / peer_t)
                met = "—"
                if target is not None and ours_t is not None:
                    met = "yes" if ours_t <= target else "NO"
                    for what, bound in extra:
                        value = ours.get("bytes") if what == "file" else ours.get("peak")
                        if value is not None and value > bound:
                            met = "NO (%s)" % what
                if ours.get("errors"):
                    met += " (errors: %s)" % "; ".join(ours["errors"])
                call = (peer or {}).get("call") or "—"
                files = "%s / %s" % (mb(ours.get("bytes")), mb((peer or {}).get("bytes")))
                peaks = "%s / %s" % (fmt_int(ours.get("peak")), fmt_int((peer or {}).get("peak")))
                if measure == "paint":
                    files = "—"
                w("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                    kind, MEASURE_TITLES[measure], fmt_time(ours, limit), fmt(ours.get("cpu")), call,
                    fmt_time(peer, limit) if peer and not peer.get("absent") else "—",
                    fmt((peer or {}).get("cpu")), ratio, fmt(target), why, met, files, peaks))

    # The table of the closing note: per kind the four figures of each side.
    w("")
    w("## Summary (seconds; ours / matplotlib; * = target not met)")
    for data in record["data"]:
        w("")
        w("%s:" % data)
        w("")
        w("| kind | matplotlib call | %s |" % " | ".join(MEASURE_TITLES[m] for m in record["measures"]))
        w("|---|---|" + "---|" * len(record["measures"]))
        for kind in record["kinds"]:
            limit = record["limits"].get(kind, record["limit"])
            cells = []
            call = "—"
            for measure in record["measures"]:
                ours = summary.get((data, kind, measure, "ours"))
                peer = summary.get((data, kind, measure, "peer"))
                if peer and not peer.get("absent"):
                    call = peer.get("call") or call
                target, _, _ = target_of(summary, data, kind, measure)
                ours_t = ours.get("time") if ours else None
                star = "*" if target is None or ours_t is None or ours_t > target else ""
                cells.append("%s%s / %s" % (fmt_time(ours, limit), star,
                                            fmt_time(peer, limit) if peer and not peer.get("absent") else "—"))
            w("| %s | %s | %s |" % (kind, call, " | ".join(cells)))
    return "\n".join(lines)


def rows_text(n):
    n = int(n)
    k = round(math.log10(n)) if n > 0 else 0
    return "10^%d" % k if 10 ** k == n else str(n)


def mb(value):
    return "—" if value is None else "%.3g" % (value / 1e6)


def fmt_int(value):
    return "—" if value is None else "%.0f" % value


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--bench", default="build/rel/bench/PlotKindsBench", help="our bench (relative: to the repository)")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--kinds", default=",".join(KINDS), help="comma-separated; line is always added")
    p.add_argument("--data", default=",".join(DATA))
    p.add_argument("--measures", default=",".join(MEASURES))
    p.add_argument("--rows", default="100000,1000000", help="row counts tried in order; the last is the target")
    p.add_argument("--limit", type=float, default=60, help="seconds per case and row count")
    p.add_argument("--limit-for", default="", help="per-kind limits, e.g. step=120,radar=30")
    p.add_argument("--canvas", default="800x600")
    p.add_argument("--out", default="", help="where the samples are saved (JSON), after every round")
    p.add_argument("--from", dest="saved", default="", help="print the tables of a saved run and stop")
    args = p.parse_args()
    if args.saved:
        with open(args.saved) as f:
            record = json.load(f)
    else:
        if not args.out:
            os.makedirs("/tmp/lumetrax-peers", exist_ok=True)
            args.out = "/tmp/lumetrax-peers/plotkinds-%s.json" % time.strftime("%Y%m%d-%H%M%S")
        log("samples go to %s" % args.out)
        record = run(args)
    print(report(record))


if __name__ == "__main__":
    main()
