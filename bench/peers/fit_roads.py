#!/usr/bin/python3
"""SciPy's side of FitRoadsBench: random well-posed user formulas fitted from the same start by
curve_fit (method='lm', MINPACK) and by the application's minimiser, counting the fits that end
worse than curve_fit's (more than 1.0001 times its sum) and those reported converged there.

Each formula sums one to three terms (a Gaussian, a Lorentzian, a logistic step, a decay, a damped
sine, a hypot kink, a line or a constant) to 2-8 parameters; the data are 30-400 points of it with
2 % noise, and the start is the truth with each parameter times exp(N(0, 0.3)). Seeded (NumPy's
default_rng(134)), so that every run fits the same cases. The cases, with curve_fit's sum from
the start, are written to /tmp/lumetrax-peers/fit_roads.tsv; the bench reads them.

    cmake --build build/rel --target FitRoadsBench -j3
    /usr/bin/python3 bench/peers/fit_roads.py [--cases 400] [--bench build/rel/bench/FitRoadsBench]

Target (bench/targets.tsv): no fit ends worse than curve_fit's lm from the same start, and none
is reported converged there.
"""
import argparse
import math
import os
import subprocess
import warnings

import numpy as np
from scipy.optimize import curve_fit

OUT = "/tmp/lumetrax-peers"

# (formula over x and the parameter names {0}, {1}, ...; a sampler of its true parameters over
# x in [lo, hi]).
TERMS = [
    ("{0}*exp(-(x-{1})^2/(2*{2}^2))",
     lambda r, lo, hi: [r.uniform(1, 5), r.uniform(lo + 0.2 * (hi - lo), hi - 0.2 * (hi - lo)), r.uniform(0.03, 0.12) * (hi - lo)]),
    ("{0}/(1+((x-{1})/{2})^2)",
     lambda r, lo, hi: [r.uniform(1, 5), r.uniform(lo + 0.2 * (hi - lo), hi - 0.2 * (hi - lo)), r.uniform(0.03, 0.12) * (hi - lo)]),
    ("{0}/(1+exp(-(x-{1})/{2}))",
     lambda r, lo, hi: [r.uniform(1, 5), r.uniform(lo + 0.3 * (hi - lo), hi - 0.3 * (hi - lo)), r.uniform(0.03, 0.1) * (hi - lo)]),
    ("{0}*exp(-(x-LO)/{1})", lambda r, lo, hi: [r.uniform(2, 6), r.uniform(0.1, 0.4) * (hi - lo)]),
    ("{0}*sin({1}*(x-LO)+{2})*exp(-(x-LO)/{3})",
     lambda r, lo, hi: [r.uniform(1, 4), r.uniform(6, 14) / (hi - lo), r.uniform(0, 1.5), r.uniform(0.3, 0.8) * (hi - lo)]),
    ("{0}*hypot(x-{1}, {2})",
     lambda r, lo, hi: [r.uniform(0.2, 1) / (hi - lo), r.uniform(lo + 0.3 * (hi - lo), hi - 0.3 * (hi - lo)), r.uniform(0.05, 0.2) * (hi - lo)]),
    ("{0} + {1}*(x-LO)", lambda r, lo, hi: [r.uniform(-1, 1), r.uniform(-1, 1) / (hi - lo)]),
    ("{0}", lambda r, lo, hi: [r.uniform(-1, 1)]),
]


def numpy_form(formula):
    text = formula.replace("^", "**")
    for name in ("exp", "sin", "hypot"):
        text = text.replace(name + "(", "np." + name + "(")
    return text


def make_case(r, index):
    while True:
        count = r.integers(1, 4)
        terms = [TERMS[i] for i in r.choice(len(TERMS), count, replace=False)]
        lo = r.uniform(-50, 50)
        hi = lo + 10 ** r.uniform(0, 2)
        parts, truth = [], []
        for text, sampler in terms:
            values = sampler(r, lo, hi)
            names = ["p%d" % (len(truth) + k) for k in range(len(values))]
            parts.append(text.replace("LO", "(%r)" % lo).format(*names))
            truth += values
        if 2 <= len(truth) <= 8:
            break
    formula = " + ".join(parts)
    names = ["p%d" % k for k in range(len(truth))]
    n = int(r.integers(30, 401))
    x = np.linspace(lo, hi, n)
    f = eval("lambda x, " + ", ".join(names) + ": " + numpy_form(formula) + " + 0*x")
    clean = f(x, *truth)
    y = clean + 0.02 * (np.ptp(clean) + 1e-3) * r.standard_normal(n)
    start = [t * math.exp(0.3 * r.standard_normal()) for t in truth]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            p, _ = curve_fit(f, x, y, p0=start, method="lm", maxfev=400 * (len(start) + 1))
            lm = float(np.sum((y - f(x, *p)) ** 2))
        except Exception:
            lm = math.inf
    return "random%03d" % index, formula, names, start, x, y, lm


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cases", type=int, default=400)
    parser.add_argument("--bench", default="")
    args = parser.parse_args()
    os.makedirs(OUT, exist_ok=True)
    r = np.random.default_rng(134)
    with open(os.path.join(OUT, "fit_roads.tsv"), "w") as out:
        for i in range(args.cases):
            label, formula, names, start, x, y, lm = make_case(r, i)
            cells = [label, formula, ",".join(names), ",".join(repr(v) for v in start), repr(lm), str(len(x))]
            cells += [repr(v) for v in x] + [repr(v) for v in y]
            out.write("\t".join(cells) + "\n")
    if args.bench:
        subprocess.run([args.bench], check=True)


if __name__ == "__main__":
    main()
