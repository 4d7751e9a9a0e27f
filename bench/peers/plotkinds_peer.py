#!/usr/bin/python3
"""matplotlib (Agg) drawing the plot kinds of bench/PlotKindsBench.cpp on the same data, the peer
that bench/peers/plotkinds.py runs beside it.

The data are made again here bit for bit (std::mt19937 with libstdc++'s normal and uniform
distributions, glibc's sin through Python's math module; see peers.py) and their SHA-256 is
printed, so that the driver can check both sides drew the same numbers. They are kept in
/tmp/lumetrax-peers between runs, since making 10^6 normal draws in Python takes seconds.

Each case is what a matplotlib user writes for the kind: a Figure of the graph's page size
(12 x 9 cm, in points as ours), the plotting call, then
- paint: fig.canvas.draw() at the size our canvas shows the page (the page fitted into the
  canvas less 24 points a side, as ours fits it), the screen-equivalent draw;
- png, pdf, svg: fig.savefig to a file (PNG at 300 dpi).
The figure and the plotting call are timed with the drawing, as our side times the plot made
from its columns with the drawing. As ours, every case runs in a forked child with a time limit
after a warm-up on a small page of the same kind, and row counts are tried in order, a larger one
skipped when the smaller one's time scaled linearly already passes the limit.

Prints one JSON object per case on stdout.

Usage: plotkinds_peer.py --kinds step,line --data steady --measures paint,png
                         [--rows 100000,1000000] [--limit 60] [--canvas 800x600]
"""

import argparse
import os
import sys

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS", "BLIS_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import hashlib  # noqa: E402
import json  # noqa: E402
import math  # noqa: E402
import resource  # noqa: E402
import select  # noqa: E402
import signal  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import normal, uniform_real  # noqa: E402

import matplotlib  # noqa: E402

matplotlib.use("Agg")
from matplotlib.backends.backend_agg import FigureCanvasAgg  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

KINDS = ["line", "scatter", "lineSymbol", "step", "stick", "area", "column", "stackedColumn", "errorBars",
         "bubble", "box", "violin", "polar", "radar", "ternary", "pie", "heatmap"]
DATA = ["steady", "sweeps", "retraced"]
MEASURES = ["paint", "png", "pdf", "svg"]

# The matplotlib call per kind; None where matplotlib has no such plot (a radar chart or a ternary
# diagram is a hand-built axes there, not a plotting call).
CALLS = {
    "line": "plot",
    "scatter": "scatter",
    "lineSymbol": "plot(marker='o')",
    "step": "step",
    "stick": "vlines",
    "area": "fill_between + plot",
    "column": "bar",
    "stackedColumn": "bar(bottom=...)",
    "errorBars": "errorbar",
    "bubble": "scatter(s=...)",
    "box": "boxplot",
    "violin": "violinplot",
    "polar": "plot, polar projection",
    "radar": None,
    "ternary": None,
    "pie": "pie",
    "heatmap": "pcolormesh(shading='nearest')",
}

# The graph page of a new graph, 12 x 9 cm, in points.
PAGE_W = 12 / 2.54 * 72
PAGE_H = 9 / 2.54 * 72
SWEEP_POINTS = 1000
TURN = 0.006283185307179587  # 2π / 1000, the literal bench/PlotKindsBench.cpp uses
CACHE_VERSION = 1

# ---------------------------------------------------------------------------------------------
# The data of bench/PlotKindsBench.cpp generate(); change both together.


_made = {}


def generate(shape, n, folder):
    """steady: x_i = i · (1000 / n); sweeps: x_i = i mod 1000. y = 5 + 2 sin(x · 2π/1000) + N(0, 0.3)
    from std::mt19937(11); retraced: x_i = y_i = i mod 1000. Then error U(0.1, 0.3) from
    std::mt19937(12); size U(0.5, 2) from std::mt19937(13); second U(1, 3) from std::mt19937(14)."""
    if (shape, n) not in _made:
        # Only the page being measured and the warm-up's are kept: the children inherit what is
        # held here, and their peaks should not hold other data sets.
        for key in [k for k in _made if k[1] > 2 * SWEEP_POINTS]:
            del _made[key]
        _made[(shape, n)] = _generate(shape, n, folder)
    return _made[(shape, n)]


def _generate(shape, n, folder):
    path = os.path.join(folder, "plotkinds-v%d-%s-%d.npz" % (CACHE_VERSION, shape, n))
    if os.path.exists(path):
        with np.load(path) as f:
            return {k: f[k] for k in f.files}
    if shape == "steady":
        x = np.arange(n, dtype=np.float64) * (1000.0 / n)
    else:
        x = (np.arange(n) % SWEEP_POINTS).astype(np.float64)
    if shape == "retraced":
        y = x.copy()
    else:
        phase = x * TURN
        sines = np.fromiter((math.sin(v) for v in phase.tolist()), dtype=np.float64, count=n)
        y = 5.0 + 2.0 * sines + normal(11, n, 0.3)
    d = {
        "x": x,
        "y": y,
        "error": uniform_real(32, 12, n, 0.1, 0.3),
        "size": uniform_real(32, 13, n, 0.5, 2.0),
        "second": uniform_real(32, 14, n, 1.0, 3.0),
    }
    os.makedirs(folder, exist_ok=True)
    partial = path + ".%d.npz" % os.getpid()
    np.savez(partial, **d)
    os.replace(partial, path)
    return d


_digests = {}


def digest_of(shape, n, folder):
    if (shape, n) not in _digests:
        _digests[(shape, n)] = digest(generate(shape, n, folder))
    return _digests[(shape, n)]


def digest(d):
    h = hashlib.sha256()
    for key in ("x", "y", "error", "size", "second"):
        h.update(np.ascontiguousarray(d[key], dtype="<f8").tobytes())
    return h.hexdigest()[:16]


# ---------------------------------------------------------------------------------------------
# The plots.


def plot(kind, fig, d):
    x, y = d["x"], d["y"]
    ax = fig.add_subplot(projection="polar" if kind == "polar" else None)
    if kind == "line":
        ax.plot(x, y, lw=1)
    elif kind == "scatter":
        ax.scatter(x, y, s=25)  # our symbol size 5: a circle 5 points across
    elif kind == "lineSymbol":
        ax.plot(x, y, lw=1, marker="o", ms=5)
    elif kind == "step":
        ax.step(x, y, lw=1)
    elif kind == "stick":
        ax.vlines(x, 0, y, lw=1)
    elif kind == "area":
        # Ours fills at 0.35 opacity and strokes the curve on top.
        ax.fill_between(x, y, alpha=0.35, lw=0)
        ax.plot(x, y, lw=1)
    elif kind in ("column", "stackedColumn"):
        # 0.7 of the closest spacing, as ours sizes bars where they do not melt into one another;
        # outlined in black at 0.5 points as ours.
        distinct = np.unique(x)
        width = 0.7 * float(np.min(np.diff(distinct))) if len(distinct) > 1 else 0.7
        ax.bar(x, y, width=width, edgecolor="black", lw=0.5)
        if kind == "stackedColumn":
            ax.bar(x, d["second"], width=width, bottom=y, edgecolor="black", lw=0.5)
    elif kind == "errorBars":
        ax.errorbar(x, y, yerr=d["error"], lw=1)
    elif kind == "bubble":
        # Ours: diameter max(1.5, 4 · symbol size 8 · sqrt(size / largest)) points, fill at 0.45.
        diameter = np.maximum(1.5, 32.0 * np.sqrt(d["size"] / d["size"].max()))
        ax.scatter(x, y, s=diameter * diameter, alpha=0.45, linewidths=0.6)
    elif kind == "box":
        ax.boxplot(y)
    elif kind == "violin":
        ax.violinplot(y)
    elif kind == "polar":
        ax.plot(np.deg2rad(x), y, lw=1)  # ours: X the angle in degrees, Y the radius
    elif kind == "pie":
        ax.pie(np.abs(y))
    elif kind == "heatmap":
        # Ours: the first 1,000 X values across, one column (a sweep of 1,000 rows of Y) per row.
        columns = len(y) // SWEEP_POINTS
        ax.pcolormesh(x[:SWEEP_POINTS], np.arange(1, columns + 1, dtype=np.float64),
                      y[: columns * SWEEP_POINTS].reshape(columns, SWEEP_POINTS), shading="nearest")
    else:
        raise ValueError("no matplotlib call for " + kind)


def canvas_scale(width, height):
    """Our canvas's fit of the page: inside the view less 24 points a side, never below 5 %."""
    return max(min((height - 48) / PAGE_H, (width - 48) / PAGE_W), 0.05)


def resident_mib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / (1024.0 * 1024.0)


def peak_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def measure(kind, what, d, canvas, started):
    path = os.path.join(tempfile.gettempdir(), "lumetrax-peer-%d.%s" % (os.getpid(), what))
    resident = resident_mib()
    started()
    cpu0 = time.process_time()
    t0 = time.perf_counter()
    if what == "paint":
        fig = Figure(figsize=(PAGE_W / 72, PAGE_H / 72), dpi=72 * canvas_scale(*canvas))
        FigureCanvasAgg(fig)
        plot(kind, fig, d)
        fig.canvas.draw()
        size = 0
    else:
        fig = Figure(figsize=(PAGE_W / 72, PAGE_H / 72), dpi=72)
        FigureCanvasAgg(fig)
        plot(kind, fig, d)
        fig.savefig(path, format=what, dpi=300 if what == "png" else "figure")
        size = None
    seconds = time.perf_counter() - t0
    cpu = time.process_time() - cpu0
    if size is None:
        size = os.path.getsize(path)
        os.remove(path)
    return {"seconds": seconds, "cpu_s": cpu, "bytes": size, "peak_MiB": peak_mib(), "growth_MiB": peak_mib() - resident}


# ---------------------------------------------------------------------------------------------
# Children with a time limit.


def run_child(kind, what, warm, d, canvas, limit):
    """(over the limit, result or None, error or None)."""
    r, w = os.pipe()
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        try:
            measure(kind, what, warm, canvas, lambda: None)
            result = measure(kind, what, d, canvas, lambda: os.write(w, b"S"))
            payload = json.dumps(result)
        except BaseException as e:  # noqa: B902 - the child reports whatever stopped it
            payload = json.dumps({"error": "%s: %s" % (type(e).__name__, e)})
        os.write(w, b"R" + payload.encode() + b"\n")
        os._exit(0)
    os.close(w)
    deadline = time.monotonic() + limit + 300  # setting up has an allowance of its own
    received = b""
    over = False
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            over = True
            break
        ready, _, _ = select.select([r], [], [], min(left, 1.0))
        if not ready:
            continue
        chunk = os.read(r, 65536)
        if not chunk:
            break
        if not received and chunk.startswith(b"S"):
            deadline = time.monotonic() + limit
        received += chunk
        if received.endswith(b"\n"):
            break
    os.close(r)
    if over:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    if over:
        return True, None, None
    at = received.find(b"R")
    if at < 0:
        return False, None, "the child died (status %d)" % status
    result = json.loads(received[at + 1:].decode())
    if "error" in result:
        return False, None, result["error"]
    if result["seconds"] > limit:
        return True, None, None
    return False, result, None


def warm_rows(kind):
    """The rows of the warm-up page: a few, but two sweeps for a heat map to have two rows."""
    return 2 * SWEEP_POINTS if kind == "heatmap" else 200


def run_case(kind, data, what, rows, limit, canvas, folder):
    out = {"side": "peer", "kind": kind, "data": data, "measure": what, "call": CALLS[kind],
           "rows": rows[-1], "limit_s": limit, "matplotlib": matplotlib.__version__,
           "digests": {str(n): digest_of(data, n, folder) for n in rows},
           "over_limit": 0, "seconds": None, "measured_rows": 0, "measured_s": None, "cpu_s": None,
           "bytes": None, "peak_MiB": None, "growth_MiB": None, "error": None}
    if CALLS[kind] is None:
        return out
    warm = generate(data, warm_rows(kind), folder)
    measured_rows, measured = 0, None
    for n in rows:
        if measured is not None and measured["seconds"] * n / measured_rows > limit:
            out["over_limit"] = 1
            break
        over, result, error = run_child(kind, what, warm, generate(data, n, folder), canvas, limit)
        if error:
            out["error"] = "%d rows: %s" % (n, error)
            return out
        if over:
            out["over_limit"] = 1
            break
        measured_rows, measured = n, result
    if measured is not None:
        out.update(measured_rows=measured_rows, measured_s=measured["seconds"], cpu_s=measured["cpu_s"],
                   bytes=measured["bytes"],
                   peak_MiB=measured["peak_MiB"], growth_MiB=measured["growth_MiB"])
    out["seconds"] = limit if out["over_limit"] else out["measured_s"]
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--kinds", default=",".join(KINDS))
    p.add_argument("--data", default=",".join(DATA))
    p.add_argument("--measures", default=",".join(MEASURES))
    p.add_argument("--rows", default="100000,1000000", help="row counts tried in order")
    p.add_argument("--limit", type=float, default=60, help="seconds per case and row count")
    p.add_argument("--canvas", default="800x600", help="the canvas size our side draws for")
    p.add_argument("--dir", default="/tmp/lumetrax-peers", help="where the generated data are kept")
    args = p.parse_args()
    rows = [int(float(v)) for v in args.rows.split(",") if v.strip()]
    canvas = tuple(int(v) for v in args.canvas.lower().split("x"))
    for data in args.data.split(","):
        for kind in args.kinds.split(","):
            if kind not in CALLS:
                sys.exit("unknown kind " + kind)
            for what in args.measures.split(","):
                print(json.dumps(run_case(kind, data, what, rows, args.limit, canvas, args.dir)), flush=True)


if __name__ == "__main__":
    main()
