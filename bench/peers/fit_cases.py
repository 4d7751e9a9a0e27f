"""SciPy's side of CustomFitBench's BM_FitCase: fits of real shapes through every fit road, each
against curve_fit(method='lm') from the same starting values, with the iterations and model
evaluations each side takes.

The data are made here (NumPy's generator, seeded) and written to /tmp/lumetrax-peers/fit_cases.tsv;
the bench reads them, fits each case as the application does and writes the starting values it
used to fit_case_starts.tsv (its own for the library models, the built-in fitter and the multi-peak
fit, the given ones for user formulas). Rounds are interleaved: each round runs every case of the bench in a fresh
process, then curve_fit on the same case, one core each (run the whole script under taskset).

    cmake --build build/rel --target CustomFitBench -j3
    taskset -c 5 /usr/bin/python3 bench/peers/fit_cases.py --rounds 7 --bench build/rel/bench/CustomFitBench

Cases:
  ExpDec2_2000      the library's ExpDec2 on a 2,000-point luminescence decay (ns), its own start
  ExpDec2_2000_w    the same with weights 1/y
  ThreeHalfLives    three decays written with pow(2, -x/h) and a stretched one with sqrt, a user formula
  Fitter_ExpDecay   the built-in exponential decay (Fitter) on the 2,000-point decay
  SkewPeak          y0 + A·exp(−½((x−xc)/w)²)·(1 + erf(s(x−xc)/w)) on a 51-point near-infrared band,
                    from y0=0 A=0.3 xc=1190 w=20 s=0.5
  TwoGaussians      the multi-peak fit of that band as the analysis makes it by default: Gaussian peaks on
                    a linear baseline (its level at the middle of x and its slope), seeded by the peak
                    search (prominence 5%, shoulders included: the band's top and its shoulder)
  FourGaussians     the same with four typed centres spread evenly over the band (1125, 1175, 1225, 1275
                    nm), each with the median width of the found peaks and the y of the nearest point,
                    as the analysis seeds typed centres: more peaks than the band holds, so the fit
                    has many local minima and flat directions
  SevenGaussians    seven Gaussians and a line as a user formula (23 parameters, 81 points, x in metres)
  Fitter_Gaussian   the built-in Gaussian of 10^5 points from its own start
  *_fromStart       the two built-in fits as the minimiser alone from the fitter's starting values
                    (Fitter::initialGuess, whose grid of 121 time constants the decay's fit includes)

Iterations of curve_fit are its Jacobians: MINPACK's lmdif takes one per iteration by forward
differences, p calls of the model, which are counted among its evaluations (infodict nfev + the
calls of the Jacobians, all counted by a wrapper). Ours count passes of the model over the data,
values or values with derivatives.

Target: every ratio at most 1 (ExpDec2_2000 and Fitter_Gaussian at most 0.5).

Speed cases (FitSpeedBench): `fit_cases.py --speed CASE` times one curve_fit(method='lm') with the
model's exact Jacobian (jac=) on the bytes FitSpeedBench wrote to /tmp/lumetrax-peers/speed/CASE.f64
from the starting values in CASE.tsv, after a warm-up on the first thousand points, and prints its
seconds (wall clock, then processor time) and least sum. The cases: the built-in Gauss, Lorentz, PsdVoigt1, ExpDec1–3, Hill and
Logistic at 10^4, 10^5 and 10^6 points; user formulas a + b·x + Σ A·exp(−½((x − c)/w)²) of 5, 8, 14
and 23 parameters at 10^4 and 10^5; the surfaces Poly2D, Gauss2D, Lorentz2D and a ten-parameter
cubic at 10^5. Targets: every ratio at most 1, and at most 0.5 from 10^5 points on.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import curve_fit
from scipy.special import erf

OUT = "/tmp/lumetrax-peers"


def decay_data():
    rng = np.random.default_rng(128)
    x = np.linspace(0, 400, 2000)
    clean = 20 + 800 * np.exp(-x / 11) + 260 * np.exp(-x / 70)
    y = clean + np.sqrt(clean) * rng.standard_normal(x.size)
    return x, y


def half_lives_data():
    rng = np.random.default_rng(129)
    x = np.linspace(0, 300, 600)
    clean = 5 + 500 * 2 ** (-x / 4) + 300 * 2 ** (-x / 25) + 120 * 2 ** (-np.sqrt(x / 90))
    y = clean + np.sqrt(clean) * rng.standard_normal(x.size)
    return x, y


def skew_data():
    rng = np.random.default_rng(130)
    x = np.linspace(1100, 1300, 51)
    t = (x - 1150) / 60
    clean = 0.015 + 0.21 * np.exp(-0.5 * t * t) * (1 + erf(8 * t))
    y = clean + 0.003 * rng.standard_normal(x.size)
    return x, y


SEVEN = [(4.30e-7, 8e-9, 0.8), (4.62e-7, 12e-9, 0.45), (5.05e-7, 10e-9, 1.1), (5.48e-7, 15e-9, 0.6),
         (6.01e-7, 9e-9, 0.9), (6.55e-7, 14e-9, 0.35), (7.12e-7, 11e-9, 0.7)]


def seven_data():
    rng = np.random.default_rng(131)
    x = np.linspace(4.0e-7, 7.6e-7, 81)
    clean = 0.05 + 1.5e5 * (x - 4e-7)
    for c, w, a in SEVEN:
        clean = clean + a * np.exp(-0.5 * ((x - c) / w) ** 2)
    y = clean + 0.01 * rng.standard_normal(x.size)
    return x, y


def seven_formula():
    terms = ["a + b*x"] + [f"A{i}*exp(-0.5*((x-c{i})/w{i})^2)" for i in range(1, 8)]
    names = ["a", "b"]
    starts = [0.0, 1e5]
    shifts = [0.9, -1.2, 1.5, -0.9, 1.2, -1.5, 0.9]
    for i, (c, w, a) in enumerate(SEVEN, 1):
        names += [f"A{i}", f"c{i}", f"w{i}"]
        starts += [a * 0.8, c + shifts[i - 1] * w, w * 0.5]
    return " + ".join(terms), names, starts


def gauss_data():
    rng = np.random.default_rng(132)
    x = np.linspace(0, 10, 100000)
    y = 1 + 10 * np.exp(-4 * math.log(2) * (x - 4.2) ** 2 / 1.3 ** 2) + 0.2 * rng.standard_normal(x.size)
    return x, y


def cases():
    dx, dy = decay_data()
    hx, hy = half_lives_data()
    sx, sy = skew_data()
    gx, gy = seven_data()
    seven, seven_names, seven_starts = seven_formula()
    ux, uy = gauss_data()
    return [
        # label, road, formula or model, weights, names, starts, x, y
        ("ExpDec2_2000", "library", "ExpDec2", "", [], [], dx, dy),
        ("ExpDec2_2000_w", "library", "ExpDec2", "1/y", [], [], dx, dy),
        ("ThreeHalfLives", "custom", "y0 + A1*pow(2, -x/h1) + A2*pow(2, -x/h2) + A3*pow(2, -sqrt(x/h3))", "",
         ["y0", "A1", "h1", "A2", "h2", "A3", "h3"], [1, 400, 8, 200, 40, 100, 50], hx, hy),
        ("Fitter_ExpDecay", "fitter", "exponentialDecay", "", [], [], dx, dy),
        ("Fitter_ExpDecay_fromStart", "fitterstart", "exponentialDecay", "", [], [], dx, dy),
        ("SkewPeak", "custom", "y0 + A*exp(-0.5*((x-xc)/w)^2)*(1 + erf(s*(x-xc)/w))", "",
         ["y0", "A", "xc", "w", "s"], [0, 0.3, 1190, 20, 0.5], sx, sy),
        ("TwoGaussians", "multipeak", "gaussian", "", [], [], sx, sy),
        ("FourGaussians", "multipeak", "gaussian", "", [], [1125, 1175, 1225, 1275], sx, sy),
        ("SevenGaussians", "custom", seven, "", seven_names, seven_starts, gx, gy),
        ("Fitter_Gaussian", "fitter", "gaussian", "", [], [], ux, uy),
        ("Fitter_Gaussian_fromStart", "fitterstart", "gaussian", "", [], [], ux, uy),
    ]


def write_cases(all_cases):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "fit_cases.tsv"), "w") as f:
        for label, road, formula, w, names, starts, x, y in all_cases:
            cells = [label, road, formula, w, ",".join(names), ",".join(repr(float(v)) for v in starts), str(len(x))]
            cells += [repr(float(v)) for v in x] + [repr(float(v)) for v in y]
            f.write("\t".join(cells) + "\n")


# The models as NumPy functions, for curve_fit.
def numpy_model(label):
    if label.startswith("ExpDec2"):
        return lambda x, y0, a1, t1, a2, t2: y0 + a1 * np.exp(-x / t1) + a2 * np.exp(-x / t2)
    if label.startswith("Fitter_ExpDecay"):
        return lambda x, y0, a, t: y0 + a * np.exp(-x / t)
    if label == "ThreeHalfLives":
        return lambda x, y0, a1, h1, a2, h2, a3, h3: (y0 + a1 * np.power(2.0, -x / h1) + a2 * np.power(2.0, -x / h2)
                                                       + a3 * np.power(2.0, -np.sqrt(x / h3)))
    if label == "SkewPeak":
        return lambda x, y0, a, xc, w, s: y0 + a * np.exp(-0.5 * ((x - xc) / w) ** 2) * (1 + erf(s * (x - xc) / w))
    if label in ("TwoGaussians", "FourGaussians"):
        # The multi-peak model: b0 + b1·(x − xMid), then per peak H·exp(−4 ln2 ((x − c)/w)²).
        def peaks(x, *p):
            mid = (x.min() + x.max()) / 2
            v = p[0] + p[1] * (x - mid)
            for o in range(2, len(p), 3):
                c, w, h = p[o: o + 3]
                v = v + h * np.exp(-4 * math.log(2) * ((x - c) / w) ** 2)
            return v
        return peaks
    if label == "SevenGaussians":
        def seven(x, *p):
            v = p[0] + p[1] * x
            for i in range(7):
                a, c, w = p[2 + 3 * i: 5 + 3 * i]
                v = v + a * np.exp(-0.5 * ((x - c) / w) ** 2)
            return v
        return seven
    if label.startswith("Fitter_Gaussian"):
        return lambda x, y0, xc, w, h: y0 + h * np.exp(-(4 * math.log(2) * (x - xc)) * (x - xc) / w ** 2)
    raise KeyError(label)


class Counted:
    """The model with its calls counted, and the Jacobians among them (calls whose parameters differ
    from the last base point in one coordinate, starting with the first)."""

    def __init__(self, f):
        self.f = f
        self.calls = 0
        self.jacobians = 0
        self.base = None

    def __call__(self, x, *p):
        self.calls += 1
        q = np.array(p)
        if self.base is not None and q.size == self.base.size:
            moved = np.nonzero(q != self.base)[0]
            if moved.size == 1:
                if moved[0] == 0:
                    self.jacobians += 1
                return self.f(x, *p)
        self.base = q
        return self.f(x, *p)


def curve_fit_run(case, p0, counted=False):
    label, road, formula, w, names, starts, x, y = case
    f = numpy_model(label)
    sigma = None
    if w == "1/y":
        sigma = np.sqrt(y)  # weights 1/σ² = 1/y
    model = Counted(f) if counted else f
    popt, _, info, _, _ = curve_fit(model, x, y, p0=p0, sigma=sigma, method="lm", maxfev=100000, full_output=True)
    r = (y - f(x, *popt)) if sigma is None else (y - f(x, *popt)) / sigma
    return popt, float(r @ r), model if counted else None


def curve_fit_seconds(case, p0, least=0.2):
    runs, start = 0, time.perf_counter()
    while True:
        curve_fit_run(case, p0)
        runs += 1
        elapsed = time.perf_counter() - start
        if elapsed >= least and runs >= 3:
            return elapsed / runs


def read_starts():
    starts = {}
    with open(os.path.join(OUT, "fit_case_starts.tsv")) as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            starts[cells[0]] = [float(v) for v in cells[1:]]
    return starts


def bench_round(bench, only):
    pattern = "BM_FitCase/(" + "|".join(only) + ")/"
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], capture_output=True, text=True, check=True).stdout
    seen = {}
    for b in json.loads(out)["benchmarks"]:
        label = b["name"].split("/")[1]
        seen[label] = b
    return seen


# The speed cases' models and their exact Jacobians (columns in the parameters' order).
SQRT_HALF_PI = math.sqrt(math.pi / 2)
LN2 = math.log(2)


def speed_model(road, model):
    """(f, jac) for curve_fit: f(x, *p) and jac(x, *p) of shape (points, parameters)."""
    if road == "library" and model == "Gauss":
        def f(x, y0, xc, w, a):
            return y0 + a / (w * SQRT_HALF_PI) * np.exp(-2 * ((x - xc) / w) ** 2)

        def jac(x, y0, xc, w, a):
            u = (x - xc) / w
            e = np.exp(-2 * u * u) / (w * SQRT_HALF_PI)
            return np.column_stack([np.ones_like(x), a * e * 4 * u / w, a * e * (4 * u * u - 1) / w, e])
        return f, jac
    if road == "library" and model == "Lorentz":
        def f(x, y0, xc, w, a):
            return y0 + 2 * a / math.pi * w / (4 * (x - xc) ** 2 + w * w)

        def jac(x, y0, xc, w, a):
            d = x - xc
            q = 4 * d * d + w * w
            c = 2 / math.pi
            return np.column_stack([np.ones_like(x), c * a * w * 8 * d / (q * q), c * a * (1 / q - 2 * w * w / (q * q)),
                                    c * w / q])
        return f, jac
    if road == "library" and model == "PsdVoigt1":
        k = math.sqrt(4 * LN2) / math.sqrt(math.pi)

        def parts(x, xc, w):
            d = x - xc
            q = 4 * d * d + w * w
            lor = 2 / math.pi * w / q
            gau = k / w * np.exp(-4 * LN2 / (w * w) * d * d)
            return d, q, lor, gau

        def f(x, y0, xc, w, a, mu):
            _, _, lor, gau = parts(x, xc, w)
            return y0 + a * (mu * lor + (1 - mu) * gau)

        def jac(x, y0, xc, w, a, mu):
            d, q, lor, gau = parts(x, xc, w)
            lor_xc = 2 / math.pi * w * 8 * d / (q * q)
            lor_w = 2 / math.pi * (1 / q - 2 * w * w / (q * q))
            gau_xc = gau * 8 * LN2 * d / (w * w)
            gau_w = gau * (8 * LN2 * d * d / w ** 3 - 1 / w)
            return np.column_stack([np.ones_like(x), a * (mu * lor_xc + (1 - mu) * gau_xc),
                                    a * (mu * lor_w + (1 - mu) * gau_w), mu * lor + (1 - mu) * gau,
                                    a * (lor - gau)])
        return f, jac
    if road == "library" and model.startswith("ExpDec"):
        terms = int(model[-1])

        def f(x, y0, *p):
            v = y0 + 0 * x
            for j in range(terms):
                v = v + p[2 * j] * np.exp(-x / p[2 * j + 1])
            return v

        def jac(x, y0, *p):
            cols = [np.ones_like(x)]
            for j in range(terms):
                a, t = p[2 * j], p[2 * j + 1]
                e = np.exp(-x / t)
                cols += [e, a * e * x / (t * t)]
            return np.column_stack(cols)
        return f, jac
    if road == "library" and model == "Hill":
        def f(x, s, e, k, n):
            xn = x ** n
            return s + (e - s) * xn / (k ** n + xn)

        def jac(x, s, e, k, n):
            xn, kn = x ** n, k ** n
            h = xn / (kn + xn)
            dh = xn * kn / (kn + xn) ** 2
            return np.column_stack([1 - h, h, (e - s) * dh * (-n / k), (e - s) * dh * (np.log(x) - math.log(k))])
        return f, jac
    if road == "library" and model == "Logistic":
        def f(x, a1, a2, x0, p):
            return a2 + (a1 - a2) / (1 + (x / x0) ** p)

        def jac(x, a1, a2, x0, p):
            q = (x / x0) ** p
            h = 1 / (1 + q)
            return np.column_stack([h, 1 - h, (a1 - a2) * q * p / x0 * h * h, -(a1 - a2) * q * np.log(x / x0) * h * h])
        return f, jac
    if road == "user":
        k = int(model[len("gaussians"):])

        def f(x, a, b, *p):
            v = a + b * x
            for j in range(k):
                amp, c, w = p[3 * j: 3 * j + 3]
                v = v + amp * np.exp(-0.5 * ((x - c) / w) ** 2)
            return v

        def jac(x, a, b, *p):
            cols = [np.ones_like(x), x]
            for j in range(k):
                amp, c, w = p[3 * j: 3 * j + 3]
                u = (x - c) / w
                e = np.exp(-0.5 * u * u)
                cols += [e, amp * e * u / w, amp * e * u * u / w]
            return np.column_stack(cols)
        return f, jac
    if road == "surface" and model in ("Poly2D", "Cubic"):
        def columns(xy):
            x, y = xy
            cols = [np.ones_like(x), x, y, x * x, y * y, x * y]
            if model == "Cubic":
                cols += [x ** 3, y ** 3, x * x * y, x * y * y]
            return np.column_stack(cols)

        def f(xy, *p):
            return columns(xy) @ np.array(p)

        def jac(xy, *p):
            return columns(xy)
        return f, jac
    if road == "surface" and model == "Gauss2D":
        def f(xy, z0, a, xc, yc, wx, wy):
            x, y = xy
            return z0 + a * np.exp(-(x - xc) ** 2 / (2 * wx * wx) - (y - yc) ** 2 / (2 * wy * wy))

        def jac(xy, z0, a, xc, yc, wx, wy):
            x, y = xy
            e = np.exp(-(x - xc) ** 2 / (2 * wx * wx) - (y - yc) ** 2 / (2 * wy * wy))
            return np.column_stack([np.ones_like(x), e, a * e * (x - xc) / wx ** 2, a * e * (y - yc) / wy ** 2,
                                    a * e * (x - xc) ** 2 / wx ** 3, a * e * (y - yc) ** 2 / wy ** 3])
        return f, jac
    if road == "surface" and model == "Lorentz2D":
        def f(xy, z0, a, xc, yc, wx, wy):
            x, y = xy
            return z0 + a / (1 + ((x - xc) / wx) ** 2 + ((y - yc) / wy) ** 2)

        def jac(xy, z0, a, xc, yc, wx, wy):
            x, y = xy
            u, v = (x - xc) / wx, (y - yc) / wy
            q = 1 + u * u + v * v
            g = a / (q * q)
            return np.column_stack([np.ones_like(x), 1 / q, g * 2 * u / wx, g * 2 * v / wy, g * 2 * u * u / wx,
                                    g * 2 * v * v / wy])
        return f, jac
    raise KeyError(model)


def speed_run(label):
    folder = os.path.join(OUT, "speed")
    with open(os.path.join(folder, label + ".tsv")) as t:
        cells = t.readline().rstrip("\n").split("\t")
    road, model, n = cells[0], cells[1], int(cells[2])
    p0 = [float(v) for v in cells[3:]]
    data = np.fromfile(os.path.join(folder, label + ".f64"), dtype=np.float64)
    if road == "surface":
        xdata, ydata = np.vstack([data[:n], data[n:2 * n]]), data[2 * n:3 * n]
        warm = (xdata[:, :1000], ydata[:1000])
    else:
        xdata, ydata = data[:n], data[n:2 * n]
        warm = (xdata[:1000], ydata[:1000])
    f, jac = speed_model(road, model)
    curve_fit(f, warm[0], warm[1], p0=p0, jac=jac, method="lm", maxfev=100000)
    start, processor = time.perf_counter(), time.process_time()
    popt, _ = curve_fit(f, xdata, ydata, p0=p0, jac=jac, method="lm", maxfev=100000)
    seconds, processor = time.perf_counter() - start, time.process_time() - processor
    r = ydata - f(xdata, *popt)
    print(f"{seconds!r} {processor!r} {float(r @ r)!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--bench")
    parser.add_argument("--only", default="")
    parser.add_argument("--speed", default="")
    args = parser.parse_args()
    if args.speed:
        speed_run(args.speed)
        return
    all_cases = cases()
    write_cases(all_cases)
    if args.only:
        keep = args.only.split(",")
        all_cases = [c for c in all_cases if c[0] in keep]
    labels = [c[0] for c in all_cases]
    ours = {label: [] for label in labels}
    theirs = {label: [] for label in labels}
    last = {}
    for r in range(args.rounds):
        seen = bench_round(args.bench, labels)
        starts = read_starts()
        for case in all_cases:
            label = case[0]
            b = seen[label]
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            ours[label].append(b["real_time"] * unit)
            last[label] = b
            theirs[label].append(curve_fit_seconds(case, starts[label]))
        print(f"round {r + 1} done", file=sys.stderr)
    starts = read_starts()
    print("| case | ours | curve_fit | ratio | iterations ours / theirs | evaluations ours / theirs "
          "| sum ours / theirs | converged |")
    print("|---|---|---|---|---|---|---|---|")
    for case in all_cases:
        label = case[0]
        mine, peer = float(np.median(ours[label])), float(np.median(theirs[label]))
        _, peer_sum, counted = curve_fit_run(case, starts[label], counted=True)
        b = last[label]
        print(f"| {label} | {mine * 1e3:.3f} ms | {peer * 1e3:.3f} ms | {mine / peer:.2f} "
              f"| {int(b['iterations'])} / {counted.jacobians} | {int(b['evaluations'])} / {counted.calls} "
              f"| {b['rss'] / peer_sum:.9f} | {'yes' if b['converged'] else 'no'} |")


if __name__ == "__main__":
    main()
