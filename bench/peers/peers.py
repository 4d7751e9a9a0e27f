#!/usr/bin/python3
"""Times the tools scientists use today (pandas, NumPy, SciPy) on the workloads that our own
Google Benchmark programs measure, on exactly the same data.

The data are not read from our programs: they are made again here, bit for bit, by re-implementing
the generators of the benches (std::mt19937 / std::mt19937_64 with libstdc++'s
generate_canonical, uniform_real_distribution and the polar normal_distribution, and glibc's
sin/exp/log through Python's math module). Each workload names the bench and the generator it
copies; change both together.

Every workload is run once per round, the rounds interleaved (1, 2, ..., 1, 2, ...) so that a
slow moment of the machine touches all of them alike; the first round is a warm-up and the table
gives the median and the fastest of the others. BLAS and OpenMP are held to one thread unless
--threads says otherwise, as our routines run on one core.

With --heap same the peers run with the C library's allocator set as our programs set it at start
(core/model/HeapPolicy: blocks under 32 MiB stay in the heap, up to 128 MiB kept free at its top),
so that neither side is timed with page faults the other does not pay.

Usage: python3 bench/peers/peers.py [--rounds N] [--only 1,4,6] [--threads N] [--dir /tmp/x] [--heap same]
"""

import argparse
import os
import sys


def _parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--rounds", type=int, default=11, help="timed rounds after one warm-up (default 11)")
    p.add_argument("--only", default="", help="comma-separated workload numbers, e.g. 4,5,6")
    p.add_argument("--threads", type=int, default=1, help="BLAS/OpenMP threads (default 1)")
    p.add_argument("--dir", default="/tmp/lumetrax-peers", help="where the generated CSV files go")
    p.add_argument("--heap", choices=("default", "same"), default="default",
                   help="'same': glibc malloc set as HeapPolicy sets ours")
    return p.parse_args()


# HeapPolicy::largeBlockBytes and keptFreeBytes.
SAME_HEAP_TUNABLES = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=134217728"


ARGS = _parse_args() if __name__ == "__main__" else None
# The allocator reads its settings once, at the start of the process: start again with them.
if ARGS is not None and ARGS.heap == "same" and os.environ.get("GLIBC_TUNABLES") != SAME_HEAP_TUNABLES:
    os.environ["GLIBC_TUNABLES"] = SAME_HEAP_TUNABLES
    os.execv(sys.executable, [sys.executable] + sys.argv)
if ARGS is not None:
    for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS", "BLIS_NUM_THREADS"):
        os.environ[var] = str(ARGS.threads)

import json  # noqa: E402
import math  # noqa: E402
import statistics  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402

# ---------------------------------------------------------------------------------------------
# The C++ standard library's random numbers, as libstdc++ makes them.


def mersenne_twister(bits, seed, count):
    """The first `count` outputs of std::mt19937 (bits 32) or std::mt19937_64 (bits 64)."""
    if bits == 32:
        n, m, a = 624, 397, 0x9908B0DF
        f, dtype, mask = 1812433253, np.uint32, 0xFFFFFFFF
        upper, lower = 0x80000000, 0x7FFFFFFF
    else:
        n, m, a = 312, 156, 0xB5026F5AA96619E9
        f, dtype, mask = 6364136223846793005, np.uint64, 0xFFFFFFFFFFFFFFFF
        upper, lower = 0xFFFFFFFF80000000, 0x7FFFFFFF
    state = [seed & mask]
    for i in range(1, n):
        prev = state[-1]
        state.append((f * (prev ^ (prev >> (bits - 2))) + i) & mask)
    mt = np.array(state, dtype=dtype)
    upper_d, lower_d, a_d, one = dtype(upper), dtype(lower), dtype(a), dtype(1)
    zero = dtype(0)

    def twist():
        # Element i needs the old mt[i + 1] and the new mt[i + m - n]: chunks of n - m indices
        # (never more than m) respect both.
        chunk = n - m
        for start in range(0, n - 1, chunk):
            i = np.arange(start, min(start + chunk, n - 1))
            y = (mt[i] & upper_d) | (mt[i + 1] & lower_d)
            mt[i] = mt[(i + m) % n] ^ (y >> one) ^ np.where((y & one) != zero, a_d, zero)
        y = (mt[n - 1] & upper_d) | (mt[0] & lower_d)
        mt[n - 1] = mt[m - 1] ^ (y >> one) ^ (a_d if (y & one) else zero)

    out = np.empty(count, dtype=dtype)
    filled = 0
    while filled < count:
        twist()
        y = mt.copy()
        if bits == 32:
            y ^= y >> dtype(11)
            y ^= (y << dtype(7)) & dtype(0x9D2C5680)
            y ^= (y << dtype(15)) & dtype(0xEFC60000)
            y ^= y >> dtype(18)
        else:
            y ^= (y >> dtype(29)) & dtype(0x5555555555555555)
            y ^= (y << dtype(17)) & dtype(0x71D67FFFEDA60000)
            y ^= (y << dtype(37)) & dtype(0xFFF7EEE000000000)
            y ^= y >> dtype(43)
        take = min(n, count - filled)
        out[filled : filled + take] = y[:take]
        filled += take
    return out


def canonical(raw, bits):
    """std::generate_canonical<double, 53>: two 32-bit draws per number, or one 64-bit draw."""
    if bits == 32:
        lo = raw[0::2].astype(np.float64)
        hi = raw[1::2].astype(np.float64)
        u = (lo + hi * 4294967296.0) / 18446744073709551616.0
    else:
        u = raw.astype(np.float64) / 18446744073709551616.0
    return np.where(u >= 1.0, np.nextafter(1.0, 0.0), u)


def uniform_real(bits, seed, count, a, b):
    """`count` draws of std::uniform_real_distribution<double>(a, b)."""
    per = 2 if bits == 32 else 1
    return canonical(mersenne_twister(bits, seed, count * per), bits) * (b - a) + a


def normal(seed, count, sd):
    """`count` draws of std::normal_distribution<double>(0, sd) on std::mt19937(seed): the
    polar method, each accepted pair giving y·mult first and x·mult next."""
    draws = int(count * 1.4) + 64
    while True:
        u = canonical(mersenne_twister(32, seed, 4 * draws), 32)
        x = 2.0 * u[0::2] - 1.0
        y = 2.0 * u[1::2] - 1.0
        r2 = x * x + y * y
        ok = (r2 <= 1.0) & (r2 != 0.0)
        x, y, r2 = x[ok], y[ok], r2[ok]
        if 2 * len(r2) >= count:
            break
        draws *= 2
    mult = np.array([math.sqrt(-2 * math.log(r) / r) for r in r2.tolist()])
    out = np.empty(2 * len(r2))
    out[0::2] = y * mult
    out[1::2] = x * mult
    return out[:count] * sd + 0.0


def std_round(v):
    """std::round: halves away from zero (NumPy's round goes to even)."""
    t = np.trunc(v)
    return np.where(np.abs(v - t) >= 0.5, t + np.sign(v), t)  # keeps −0 for (−0.5, 0)


# ---------------------------------------------------------------------------------------------
# The data of each bench.


def csv_text(rows, columns, separator, decimal_comma):
    """bench/CSVImportBench.cpp makeFile(): std::mt19937(11), uniform(-1000, 1000) drawn for every
    cell; column 0 holds row·0.001 as %.3f, the others %.4e when (row + column) % 5 == 0, else
    %.4f; a header col0, col1, ...; '\\n' line ends."""
    v = uniform_real(32, 11, rows * columns, -1000.0, 1000.0).tolist()
    lines = [separator.join("col%d" % c for c in range(columns))]
    k = 0
    for r in range(rows):
        fields = ["%.3f" % (r * 0.001)]
        for c in range(1, columns):
            fields.append(("%.4e" if (r + c) % 5 == 0 else "%.4f") % v[k + c])
        k += columns
        line = separator.join(fields)
        lines.append(line.replace(".", ",") if decimal_comma else line)
    return "\n".join(lines) + "\n"


FOUR_LN2 = 2.772588722239781
GAUSS_TRUTH = (1.0, 4.2, 1.3, 10.0)  # y0, xc, w (FWHM), H


def gaussian_data(n=100000):
    """bench/FitterBench.cpp noisy(gaussian, {1, 4.2, 1.3, 10}, 0, 10, 10^5, 0.2):
    x_i = 10·i/(n − 1), y_i = y0 + H·exp(−(4 ln2·(x − xc))·(x − xc)/w²) + N(0, 0.2) from
    std::mt19937(11)."""
    y0, xc, w, h = GAUSS_TRUTH
    x = [10.0 * i / (n - 1) for i in range(n)]
    noise = normal(11, n, 0.2).tolist()
    y = [y0 + h * math.exp(-(FOUR_LN2 * (xi - xc)) * (xi - xc) / (w * w)) + e for xi, e in zip(x, noise)]
    return np.array(x), np.array(y)


def peak_guess(x, y):
    """The start our fitter computes for a peak (core/numerics/StartingValues.cpp peakGuess):
    baseline and height from the extremes, centre at the first extreme, width the x span of the
    points above half height."""
    ymin, ymax, med = float(y.min()), float(y.max()), float(np.median(y))
    if ymax - med < med - ymin:
        xc, y0, h = float(x[np.argmin(y)]), ymax, ymin - ymax
    else:
        xc, y0, h = float(x[np.argmax(y)]), ymin, ymax - ymin
    above = x[(y - y0) / h >= 0.5]
    u, v = min(xc, float(above.min())), max(xc, float(above.max()))
    return [y0, xc, v - u if v > u else (x[-1] - x[0]) / 10, h]


def tones(n):
    """bench/SignalBench.cpp tones(): t_i = i·0.001, y_i = sin(2π·3t) + 0.5·sin(2π·120t) + N(0, 0.1)
    from std::mt19937(5)."""
    t = [i * 1e-3 for i in range(n)]
    noise = normal(5, n, 0.1).tolist()
    y = [math.sin(2 * math.pi * 3 * ti) + 0.5 * math.sin(2 * math.pi * 120 * ti) + e for ti, e in zip(t, noise)]
    return np.array(t), np.array(y)


def sort_frame(rows=1000000):
    """bench/WorksheetSortBench.cpp sheet(): std::mt19937_64(7); per row, unless row % 50 == 3
    (an empty key), key = std::round(uniform(−1000, 1000)), then a name "Sample " + draw % 100000;
    two columns hold the row number; sorted descending by the key, empty keys last."""
    import pandas as pd

    has_key = (np.arange(rows) % 50) != 3
    raw = mersenne_twister(64, 7, rows + int(has_key.sum()))
    # Draw order: [key] name, row after row.
    first = np.concatenate(([0], np.cumsum(has_key.astype(np.int64) + 1)[:-1]))
    key_slot, name_slot = first, first + has_key.astype(np.int64)
    keys = std_round(canonical(raw[key_slot], 64) * 2000.0 + -1000.0)
    keys = np.where(has_key, keys, np.nan)
    names = ["Sample %d" % v for v in (raw[name_slot] % np.uint64(100000)).tolist()]
    other = np.arange(rows, dtype=np.float64)
    return pd.DataFrame({"key": keys, "other": other, "other2": other.copy(), "name": names})


def peaks_curve(n=1000000):
    """bench/AnalysisEngineBench.cpp makeData(): t_i = 10·i/(n − 1), y = 1 + 0.2t + three Gaussians
    (centres 3, 5, 7.5; sigmas 0.3, 0.4, 0.25; heights 5, 3, 4) + 0.01·sin(977·i)."""
    t = 10.0 * np.arange(n) / (n - 1)

    def g(c, s, h):
        return h * np.exp(-0.5 * (t - c) * (t - c) / (s * s))

    return 1 + 0.2 * t + g(3, 0.3, 5) + g(5, 0.4, 3) + g(7.5, 0.25, 4) + 0.01 * np.sin(977.0 * np.arange(n))


# ---------------------------------------------------------------------------------------------
# The workloads.


def workloads(folder):
    import pandas as pd
    from scipy.interpolate import CubicSpline
    from scipy.optimize import curve_fit
    from scipy.signal import savgol_filter

    os.makedirs(folder, exist_ok=True)
    semicolon = os.path.join(folder, "semicolon_1e6x3.csv")
    comma = os.path.join(folder, "comma_1e6x10.csv")
    with open(semicolon, "w", newline="") as f:
        f.write(csv_text(1000000, 3, ";", True))
    with open(comma, "w", newline="") as f:
        f.write(csv_text(1000000, 10, ",", False))

    gx, gy = gaussian_data()
    p0 = peak_guess(gx, gy)

    def gauss(x, y0, xc, w, h):
        d = x - xc
        return y0 + h * np.exp(-(FOUR_LN2 * d) * d / (w * w))

    st, sy = tones(1 << 20)
    dt = (st[-1] - st[0]) / (len(st) - 1)
    hann = np.hanning(len(sy))  # 0.5 − 0.5·cos(2πj/(n − 1)), made once per size as ours is

    def spectrum():
        mean = sy.mean()
        amp = np.abs(np.fft.rfft((sy - mean) * hann))
        amp *= 2 / hann.sum()
        amp[0] = abs(mean)
        amp[-1] /= 2
        freq = np.arange(len(amp)) / (len(sy) * dt)
        return freq, amp

    kx, ky = tones(100000)
    queries = kx[0] + (kx[-1] - kx[0]) * np.arange(1000000) / (1000000 - 1)

    frame = sort_frame()
    curve = peaks_curve()

    # The project file BM_OpenProjectFile1e7Cells writes (its cells are random, its UUIDs new on
    # every run): read and parsed as Python opens a JSON document.
    project = os.path.join(folder, "project_1e7_cells.lumetrax")

    def open_project():
        with open(project, encoding="utf-8") as f:
            return json.loads(f.read())

    extra = []
    if os.path.exists(project):
        extra.append(("7", "json.loads of a project of 10^7 cells", "ProjectFileBench BM_OpenProjectFile1e7Cells",
                      open_project))

    return [
        ("1", "read_csv 10^6 x 3, ';' and decimal comma", "CSVImportBench BM_Import_Semicolon3",
         lambda: pd.read_csv(semicolon, sep=";", decimal=",")),
        ("2", "read_csv 10^6 x 10, ','", "CSVImportBench BM_Import_Comma10",
         lambda: pd.read_csv(comma)),
        ("3", "curve_fit lm, Gaussian, 10^5 points", "FitterBench BM_GaussianFit_1e5",
         lambda: curve_fit(gauss, gx, gy, p0=p0, method="lm")),
        ("4", "rfft amplitude, Hann, 2^20 points", "SignalBench BM_Spectrum_2pow20",
         spectrum),
        ("5", "CubicSpline natural, 10^5 knots -> 10^6", "SignalBench BM_Interpolate_1e5KnotsOnto1e6/1",
         lambda: CubicSpline(kx, ky, bc_type="natural")(queries)),
        ("6", "sort_values stable, 10^6 x 4 by number", "WorksheetSortBench BM_SortByNumbers1e6/1000000",
         lambda: frame.sort_values("key", ascending=False, kind="stable", na_position="last")),
        ("8", "sort_values stable, 10^6 x 4 by text", "WorksheetSortBench BM_SortByTexts1e6/1000000",
         lambda: frame.sort_values("name", kind="stable", na_position="last")),
        ("9", "savgol_filter window 11, order 2, 10^6", "AnalysisEngineBench BM_smooth",
         lambda: savgol_filter(curve, 11, 2)),
    ] + extra


def main():
    chosen = {s.strip() for s in ARGS.only.split(",") if s.strip()}
    import pandas as pd
    import scipy

    print("numpy %s, scipy %s, pandas %s, python %s; %d thread(s); %s heap; generating data ..." % (
        np.__version__, scipy.__version__, pd.__version__, sys.version.split()[0], ARGS.threads, ARGS.heap), flush=True)
    jobs = [w for w in workloads(ARGS.dir) if not chosen or w[0] in chosen]
    times = {w[0]: [] for w in jobs}
    for r in range(ARGS.rounds + 1):
        for key, _, _, run in jobs:
            start = time.perf_counter()
            run()
            elapsed = time.perf_counter() - start
            if r > 0:
                times[key].append(elapsed * 1e3)
    print("%-3s %-42s %10s %10s  %s" % ("#", "workload", "median ms", "min ms", "our bench"))
    for key, title, ours, _ in jobs:
        t = times[key]
        print("%-3s %-42s %10.1f %10.1f  %s" % (key, title, statistics.median(t), min(t), ours))


if __name__ == "__main__":
    main()
