#!/usr/bin/python3
"""matplotlib's side of GraphExportBench's scatter export: one page of 12 x 9 cm holding a scatter
of the points in a file, saved once as PDF or SVG.

GraphExportBench writes the points it exports itself (n little-endian doubles of x, then n of y)
and runs this script in a fresh interpreter per round, interleaved with its own export; the
markers are drawn as ours are by default: filled black circles 5 pt across with a black outline
of 0.6 pt.

Prints one line: the seconds of savefig alone, the process's peak resident memory in bytes (the
interpreter, NumPy and matplotlib included, as our figure includes the whole program) and the
size of the file in bytes.

With "hollow" after the files the markers are white inside their black outline, as ours are
when not filled.

Usage: /usr/bin/python3 bench/peers/scatter_export.py pdf|svg POINTS_FILE OUTPUT_FILE [hollow]
"""

import os
import resource
import sys
import time

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    fmt, points, output = sys.argv[1], sys.argv[2], sys.argv[3]
    hollow = len(sys.argv) > 4 and sys.argv[4] == "hollow"
    xy = np.fromfile(points, dtype="<f8")
    n = len(xy) // 2
    x, y = xy[:n], xy[n:]
    fig = plt.figure(figsize=(12 / 2.54, 9 / 2.54))
    ax = fig.add_subplot()
    # s is the marker's area in square points: a circle 5 pt across.
    ax.scatter(x, y, s=25, marker="o", c="white" if hollow else "black", edgecolors="black", linewidths=0.6)
    start = time.perf_counter()
    fig.savefig(output, format=fmt)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print("%.6f %d %d" % (seconds, peak, os.path.getsize(output)), flush=True)


if __name__ == "__main__":
    main()
