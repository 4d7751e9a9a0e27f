"""The reference minima of the unit-scaling table (tests/core/numerics/FitUnitsTest.cpp) and SciPy's
side of its timings (bench/CustomFitBench.cpp BM_UnitsTable, bench/FitterBench.cpp).

The data sets are small and of real shapes (a fluorescence decay, an ELISA calibration, enzyme rates,
a drug's plasma concentrations, a melting curve, a spectral peak); their numbers are written out
here and in the test. For each the least (weighted) sum is found by scipy.optimize.least_squares
(method 'lm', xtol = ftol = gtol = 1e-15) from several starts with a Jacobian taken by the complex
step (exact to rounding); the standard errors are curve_fit's: √(s²·(JᵀWJ)⁻¹) with
s² = S/(n − k).

    /usr/bin/python3 bench/peers/unit_scaling.py        # prints the table rows for the test
    /usr/bin/python3 bench/peers/unit_scaling.py --rounds 11 --bench build/release/bench/CustomFitBench
        # interleaved rounds of BM_UnitsTable and curve_fit from the same starts; medians and ratios
"""
import sys
import time

import numpy as np
from scipy.optimize import curve_fit, least_squares

# name: (model key, x, y, weights ('', '1/y', '1/y2'), parameter units, a rough start)
# Parameter units: 'y', 'x', '1/x', '1', 'logx' (shifts by log10 of the x factor), 'y*x'.
CASES = {
    "ExpDec1": ("ExpDec1",
                [0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5, 15, 16.5, 18, 19.5, 21, 22.5, 24, 25.5, 27, 28.5,
                 30, 31.5, 33, 34.5, 36, 37.5, 39, 40.5, 42, 43.5],
                [1021.4, 716.2, 514.7, 368.9, 271.3, 199.8, 151.2, 111.6, 87.4, 71.9, 57.3, 47.2, 38.1, 35.6,
                 29.7, 27.3, 24.8, 23.1, 21.9, 22.4, 20.3, 21.1, 19.6, 20.8, 20.2, 19.4, 21.0, 20.1, 19.7, 20.4],
                "", ["y", "y", "x"], [20, 1000, 4]),
    "ExpDec2": ("ExpDec2",
                [0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 110, 120,
                 130, 140, 150, 160, 170, 180, 190, 200, 220, 240, 260, 280, 300, 320, 340, 360, 380],
                [461.2, 330.7, 260.1, 212.4, 183.0, 160.9, 146.3, 133.8, 124.6, 116.1, 108.9, 101.2, 96.4, 90.3,
                 84.2, 81.1, 75.9, 71.8, 68.1, 64.7, 60.0, 53.2, 46.9, 41.3, 37.5, 33.9, 30.4, 27.8, 25.3, 23.8,
                 21.6, 18.9, 16.8, 15.0, 13.7, 12.9, 12.1, 11.3, 11.2, 10.7],
                "", ["y", "y", "x", "y", "x"], [10, 300, 15, 150, 80]),
    "ExpDec3": ("ExpDec3",
                [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 45, 50, 55, 60, 70, 80, 90, 100, 110,
                 120, 130, 140, 150, 160, 180, 200, 220, 240, 260, 280, 300, 330, 360, 390, 420, 450, 480, 510,
                 540, 570, 600, 650, 700, 750, 800, 850, 900, 950, 1000, 1100, 1200, 1300, 1400, 1500],
                [704.8, 618.2, 555.6, 504.3, 462.6, 433.1, 405.8, 381.7, 364.3, 348.9, 336.0, 315.2, 298.4,
                 286.7, 275.9, 266.2, 256.1, 247.3, 239.2, 231.0, 217.6, 205.5, 194.3, 184.0, 175.9, 166.2,
                 158.8, 151.4, 145.2, 138.7, 127.9, 117.1, 108.6, 100.6, 93.3, 87.2, 80.4, 72.6, 65.4, 59.3,
                 53.5, 48.6, 44.3, 40.1, 36.9, 33.6, 30.8, 26.9, 23.0, 20.2, 17.9, 16.1, 14.2, 12.4, 11.6,
                 9.7, 8.4, 7.2, 6.6, 6.1],
                "", ["y", "y", "x", "y", "x", "y", "x"], [5, 400, 8, 200, 60, 100, 300]),
    "ExpGrow1": ("ExpGrow1",
                 [0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96],
                 [7.1, 8.3, 8.6, 10.1, 10.6, 12.1, 13.4, 14.5, 16.5, 18.1, 20.2, 23.5, 26.6, 29.1, 34.4, 38.8,
                  44.3, 49.6, 57.6, 64.5, 74.3, 85.1, 96.2, 111.4, 126.1],
                 "", ["y", "y", "x"], [2, 5, 30]),
    "Hill": ("Hill",
             [0.04883, 0.04883, 0.1953, 0.1953, 0.3906, 0.3906, 0.7813, 0.7813, 1.5625, 1.5625, 3.125, 3.125,
              6.25, 6.25, 12.5, 12.5],
             [0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334, 1.364,
              1.730, 1.710],
             "", ["y", "y", "x", "1"], [0, 2, 3, 1]),
    "Logistic": ("Logistic",
                 [0.04883, 0.04883, 0.1953, 0.1953, 0.3906, 0.3906, 0.7813, 0.7813, 1.5625, 1.5625, 3.125, 3.125,
                  6.25, 6.25, 12.5, 12.5],
                 [0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334,
                  1.364, 1.730, 1.710],
                 "", ["y", "y", "x", "1"], [0, 2, 3, 1]),
    "DoseResp": ("DoseResp",
                 list(np.log10([0.04883, 0.04883, 0.1953, 0.1953, 0.3906, 0.3906, 0.7813, 0.7813, 1.5625, 1.5625,
                                3.125, 3.125, 6.25, 6.25, 12.5, 12.5])),
                 [0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334,
                  1.364, 1.730, 1.710],
                 "", ["y", "y", "logx", "1"], [0, 2, 0.5, 1]),
    "Boltzmann": ("Boltzmann",
                  [20, 22.5, 25, 27.5, 30, 32.5, 35, 37.5, 40, 42.5, 45, 47.5, 50, 52.5, 55, 57.5, 60, 62.5, 65,
                   67.5, 70, 72.5, 75, 77.5, 80],
                  [10.3, 10.9, 11.2, 11.8, 13.1, 14.9, 17.6, 22.3, 28.6, 37.4, 47.9, 57.8, 67.3, 74.8, 80.1, 84.0,
                   86.4, 87.9, 88.7, 89.5, 89.6, 90.1, 90.3, 89.9, 90.4],
                  "", ["y", "y", "x", "x"], [10, 90, 45, 5]),
    "MichaelisMenten 1/y": ("MichaelisMenten",
                            [0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.10, 1.10],
                            [74, 49, 132, 105, 158, 136, 187, 171, 199, 185, 211, 198],
                            "1/y", ["y", "x"], [200, 0.06]),
    "MichaelisMenten": ("MichaelisMenten",
                        [0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.10, 1.10],
                        [74, 49, 132, 105, 158, 136, 187, 171, 199, 185, 211, 198],
                        "", ["y", "x"], [200, 0.06]),
    "Plasma 1/y2": ("user:Plasma",
                    [0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 24],
                    [1.62, 2.71, 3.93, 4.35, 4.42, 4.11, 3.69, 2.86, 2.26, 1.33, 0.31],
                    "1/y2", ["y", "1/x", "1/x"], [6, 1.5, 0.15]),
    "Gaussian": ("gaussian",
                 [500 + 2 * i for i in range(41)],
                 [3.02, 3.11, 2.95, 3.08, 3.21, 3.34, 3.62, 4.11, 4.93, 6.28, 8.12, 10.68, 13.74, 17.31, 20.87,
                  24.35, 27.16, 29.12, 30.08, 29.81, 28.55, 26.19, 23.12, 19.71, 16.13, 12.88, 10.01, 7.69,
                  5.91, 4.69, 3.92, 3.49, 3.22, 3.15, 3.04, 2.96, 3.07, 3.01, 2.92, 3.05, 2.98],
                 "", ["y", "x", "x", "y"], [3, 538, 20, 27]),
}

LN2x4 = 4 * np.log(2)


def model(key):
    if key == "ExpDec1":
        return lambda x, y0, a1, t1: y0 + a1 * np.exp(-x / t1)
    if key == "ExpDec2":
        return lambda x, y0, a1, t1, a2, t2: y0 + a1 * np.exp(-x / t1) + a2 * np.exp(-x / t2)
    if key == "ExpDec3":
        return lambda x, y0, a1, t1, a2, t2, a3, t3: (y0 + a1 * np.exp(-x / t1) + a2 * np.exp(-x / t2)
                                                      + a3 * np.exp(-x / t3))
    if key == "ExpGrow1":
        return lambda x, y0, a1, t1: y0 + a1 * np.exp(x / t1)
    if key == "Hill":
        return lambda x, s, e, k, n: s + (e - s) * x ** n / (k ** n + x ** n)
    if key == "Logistic":
        return lambda x, a1, a2, x0, p: a2 + (a1 - a2) / (1 + (x / x0) ** p)
    if key == "DoseResp":
        return lambda x, a1, a2, l, p: a1 + (a2 - a1) / (1 + 10 ** ((l - x) * p))
    if key == "Boltzmann":
        return lambda x, a1, a2, x0, dx: a2 + (a1 - a2) / (1 + np.exp((x - x0) / dx))
    if key == "MichaelisMenten":
        return lambda x, vmax, km: vmax * x / (km + x)
    if key == "user:Plasma":
        return lambda x, d, ka, ke: d * ka / (ka - ke) * (np.exp(-ke * x) - np.exp(-ka * x))
    if key == "gaussian":
        return lambda x, y0, xc, w, h: y0 + h * np.exp(-(LN2x4 * (x - xc)) * (x - xc) / (w * w))
    raise KeyError(key)


def weights(kind, y):
    y = np.asarray(y, float)
    return {"": np.ones_like(y), "1/y": 1 / y, "1/y2": 1 / y ** 2}[kind]


def complex_step_jacobian(f, x, p):
    n = len(p)
    jac = np.empty((len(x), n))
    for k in range(n):
        q = np.array(p, complex)
        h = 1e-30 * abs(p[k]) if p[k] != 0 else 1e-100
        q[k] += 1j * h
        jac[:, k] = np.imag(f(x.astype(complex), *q)) / h
    return jac


def least(case):
    key, x, y, wkind, _, start = CASES[case]
    x, y = np.asarray(x, float), np.asarray(y, float)
    rw = np.sqrt(weights(wkind, y))
    f = model(key)
    res = lambda p: rw * (y - f(x, *p))
    jac = lambda p: -rw[:, None] * complex_step_jacobian(f, x, p)
    best = None
    rng = np.random.default_rng(7)
    starts = [np.asarray(start, float)] + [np.asarray(start, float) * rng.uniform(0.7, 1.3, len(start))
                                           for _ in range(8)]
    for p0 in starts:
        try:
            r = least_squares(res, p0, jac=jac, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
        except Exception:  # a start from which the model has no value
            continue
        s = float(np.sum(r.fun ** 2))
        if np.isfinite(s) and (best is None or s < best[0]):
            best = (s, r.x)
    s, p = best
    j = jac(p)
    cov = np.linalg.inv(j.T @ j) * s / (len(x) - len(p))
    return s, p, np.sqrt(np.diag(cov))


def cpp_list(v):
    return "{" + ", ".join(repr(float(e)) for e in v) + "}"


def print_table():
    """One row of the test's table per case: name, model, x, y, weights, units, least sum, parameters,
    standard errors."""
    for case in CASES:
        key, x, y, wkind, units, _ = CASES[case]
        s, p, e = least(case)
        unit_list = "{" + ", ".join(f'"{u}"' for u in units) + "}"
        print(f'    {{"{case}", "{key}", {cpp_list(x)},\n     {cpp_list(y)},\n     "{wkind}", {unit_list}, '
              f'{s!r},\n     {cpp_list(p)},\n     {cpp_list(e)}}},')


# The units of the test's table: (x factor, y factor).
VARIANTS = [(1, 1), (1e-12, 1), (1e-9, 1), (1e-6, 1), (1e-3, 1), (1e3, 1), (1e6, 1), (1, 1e-12), (1, 1e9),
            (1e-9, 1e-12), (1e6, 1e9)]
PEERS = "/tmp/lumetrax-peers"


def scaled(case, cx, cy):
    _, x, y, _, units, _ = CASES[case]
    x = np.asarray(x, float)
    x = x + np.log10(cx) if "logx" in units else x * cx
    return x, np.asarray(y, float) * cy


def write_cases():
    """Every case in every unit of the table, for CustomFitBench's BM_UnitsTable."""
    import os
    os.makedirs(PEERS, exist_ok=True)
    with open(f"{PEERS}/unit_cases.tsv", "w") as fh:
        for case, (key, _, _, wkind, _, _) in CASES.items():
            for cx, cy in VARIANTS:
                x, y = scaled(case, cx, cy)
                cells = [case, key, wkind, repr(float(cx)), repr(float(cy)), str(len(x))]
                cells += [repr(float(v)) for v in x] + [repr(float(v)) for v in y]
                fh.write("\t".join(cells) + "\n")


def curve_fit_seconds(case, cx, cy, p0, repeats):
    key, _, _, wkind, _, _ = CASES[case]
    x, y = scaled(case, cx, cy)
    sigma = 1 / np.sqrt(weights(wkind, y)) if wkind else None
    f = model(key)
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        try:
            curve_fit(f, x, y, p0=p0, sigma=sigma, method="lm", maxfev=400 * (len(p0) + 1))
        except (RuntimeError, ValueError):
            pass
        times.append(time.perf_counter() - t0)
    return float(np.median(times))


def rounds(count, bench):
    """Interleaved rounds of the bench (one process per round) and curve_fit from the starts the bench
    wrote; the medians over rounds of each, per case and units, and their ratio."""
    import json
    import subprocess
    write_cases()
    ours, theirs = {}, {}
    for _ in range(count):
        out = subprocess.run([bench, "--benchmark_filter=BM_UnitsTable", "--benchmark_format=json",
                              "--benchmark_min_time=0.02"], capture_output=True, text=True, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            case, xs, ys = b["name"].split("/", 1)[1].rsplit("/", 2)
            key = (case, float(xs[1:]), float(ys[1:]))
            ours.setdefault(key, []).append(b["real_time"] * 1e-6)  # microseconds
        with open(f"{PEERS}/unit_starts.tsv") as fh:
            for line in fh:
                cells = line.rstrip("\n").split("\t")
                key = (cells[0], float(cells[1]), float(cells[2]))
                theirs.setdefault(key, []).append(curve_fit_seconds(*key, [float(c) for c in cells[3:]], 5))
    print("| case | x × | y × | ours (µs) | curve_fit (µs) | ratio |")
    print("| --- | --- | --- | --- | --- | --- |")
    worst = 0
    for key in ours:
        a, b = np.median(ours[key]) * 1e6, np.median(theirs[key]) * 1e6
        worst = max(worst, a / b)
        print(f"| {key[0]} | {key[1]:g} | {key[2]:g} | {a:.0f} | {b:.0f} | {a / b:.2f} |")
    print(f"largest ratio {worst:.2f}")


if __name__ == "__main__":
    np.seterr(all="ignore")
    if len(sys.argv) > 2 and sys.argv[1] == "--rounds":
        rounds(int(sys.argv[2]), sys.argv[4] if len(sys.argv) > 4 else "build/release/bench/CustomFitBench")
    elif len(sys.argv) > 1 and sys.argv[1] == "--cases":
        write_cases()
    else:
        print_table()
