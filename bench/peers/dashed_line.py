#!/usr/bin/python3
"""matplotlib's side of GraphExportBench's dashed lines: the rows of a file drawn as one line of
0.5 pt in a style, on a page of 12 x 9 cm, by the Agg back end.

GraphExportBench writes the rows it draws itself (n little-endian doubles of x, then n of y) and
runs this script in a fresh interpreter per round, interleaved with its own drawing. "draw" times
fig.canvas.draw() at 144 dpi (the pixels our canvas draws the page at: 2 a point); "png" times
savefig to a PNG at 300 dpi. The styles are matplotlib's own dashes, scaled by the line width as
ours are: "dash" --, "dot" :, "dashDot" -.

Prints one line: the seconds timed, the process's peak resident memory in bytes and the size of
the file written (0 for "draw").

Usage: /usr/bin/python3 bench/peers/dashed_line.py draw|png dash|dot|dashDot POINTS_FILE OUTPUT_FILE
"""

import os
import resource
import sys
import time

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

STYLES = {"solid": "-", "dash": "--", "dot": ":", "dashDot": "-."}


def main():
    what, style, points, output = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    xy = np.fromfile(points, dtype="<f8")
    n = len(xy) // 2
    x, y = xy[:n], xy[n:]
    dpi = 144 if what == "draw" else 300
    fig = plt.figure(figsize=(12 / 2.54, 9 / 2.54), dpi=dpi)
    ax = fig.add_subplot()
    ax.plot(x, y, linestyle=STYLES[style], linewidth=0.5, color=(0.12, 0.47, 0.71))
    start = time.perf_counter()
    size = 0
    if what == "draw":
        fig.canvas.draw()
    else:
        fig.savefig(output, format="png", dpi=dpi)
        size = os.path.getsize(output)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print("%.6f %d %d" % (seconds, peak, size), flush=True)


if __name__ == "__main__":
    main()
