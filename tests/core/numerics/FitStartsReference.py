#!/usr/bin/python3
"""Prints the least residual sums of FitMinimumTest.cpp's PoorStartFit, PoorStartSurface and
BoundedStartFit tables.

Usage: python3 FitStartsReference.py

The data are made from the same splitmix64 noise as the test (four uniforms summed, centred and
scaled to unit variance): a mass spectrum's peak of 618 rows (a Lorentzian and a Gaussian of one
width mixed 0.6 : 0.4 on a baseline, noise 12) and a membrane potential's rise and decay of 400
rows (noise 0.4), and an elevation grid of 30 x 30 points 100 m apart (a hill of 800 m on 200 m,
noise 5). Each least sum is the smallest that SciPy's least_squares (trf, the models'
bounds, tolerances 1e-15) reaches from 300 starts about the truth (100 for the bounded width):
the truth, then each parameter times exp(N(0, 1)), NumPy's default_rng(5).
"""
import math

import numpy as np
from scipy.optimize import least_squares

MASK = (1 << 64) - 1
INF = np.inf
PI = math.pi


def splitmix(state):
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        yield (z >> 11) * 2.0**-53


def noise(seed, n):
    g = splitmix(seed)
    return np.array([(sum(next(g) for _ in range(4)) - 2) * math.sqrt(3.0) for _ in range(n)])


def peak():
    n = 618
    x = 2000 + 0.1 * np.arange(n)
    u = (x - 2031.7) / 1.9
    clean = 40 + 3000 * (0.6 / (1 + 4 * u * u) + 0.4 * np.exp(-4 * math.log(2) * u * u))
    return x, clean + 12 * noise(134001, n)


def rise():
    n = 400
    x = 0.5 * np.arange(n)
    clean = -70 + 30 * (np.exp(-x / 35) - np.exp(-x / 5))
    return x, clean + 0.4 * noise(134002, n)


def surface():
    e = noise(134003, 900)
    x, y, z = [], [], []
    for i in range(30):
        for j in range(30):
            x.append(100.0 * j)
            y.append(100.0 * i)
            u, v = (x[-1] - 1400) / 500, (y[-1] - 1700) / 400
            z.append(200 + 800 * math.exp(-u * u / 2 - v * v / 2) + 5 * e[i * 30 + j])
    return np.array(x), np.array(y), np.array(z)


def gauss(x, y0, xc, w, a):
    return y0 + a / (w * math.sqrt(PI / 2)) * np.exp(-2 * ((x - xc) / w) ** 2)


def lorentz(x, y0, xc, w, a):
    return y0 + 2 * a / PI * w / (4 * (x - xc) ** 2 + w**2)


def pseudo_voigt(x, y0, xc, w, a, mu):
    g = math.sqrt(4 * math.log(2)) / (math.sqrt(PI) * w) * np.exp(-4 * math.log(2) / w**2 * (x - xc) ** 2)
    return y0 + a * (mu * 2 / PI * w / (4 * (x - xc) ** 2 + w**2) + (1 - mu) * g)


def rise_decay(x, y0, a, t1, t2):
    return y0 + a * (np.exp(-x / t1) - np.exp(-x / t2))


def gauss_amp(x, y0, a, xc, w):
    return y0 + a * np.exp(-((x - xc) ** 2) / (2 * w**2))


RNG = np.random.default_rng(5)


def least(f, x, y, p0, lo, hi, tries=300):
    best = None
    for t in range(tries):
        p = np.array(p0) * np.exp(RNG.normal(0, 1.0, len(p0))) if t else np.array(p0, float)
        p = np.clip(p, np.array(lo) + 1e-12, np.array(hi) - 1e-12)
        try:
            r = least_squares(lambda q: f(x, *q) - y, p, bounds=(lo, hi), method="trf", x_scale="jac",
                              xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
        except Exception:
            continue
        s = float(np.sum(r.fun**2))
        if np.isfinite(s) and (best is None or s < best[0]):
            best = (s, r.x)
    return best


def main():
    x, y = peak()
    for name, f, p0, lo, hi in [
        ("Gauss", gauss, [40, 2031.7, 1.9, 7000], [-INF, -INF, 0, -INF], [INF] * 4),
        ("Lorentz", lorentz, [40, 2031.7, 1.9, 7000], [-INF, -INF, 0, -INF], [INF] * 4),
        ("PsdVoigt1", pseudo_voigt, [40, 2031.7, 1.9, 7000, 0.5], [-INF, -INF, 0, -INF, 0], [INF, INF, INF, INF, 1]),
    ]:
        s, p = least(f, x, y, p0, lo, hi)
        print(name, repr(s), list(p))
    x, y = rise()
    s, p = least(rise_decay, x, y, [-70, 30, 35, 5], [-INF] * 4, [INF] * 4)
    print("RiseDecay", repr(s), list(p))
    x, y, z = surface()
    s, p = least(lambda q, *b: b[0] + b[1] * np.exp(-((x - b[2]) ** 2) / (2 * b[4] ** 2) - (y - b[3]) ** 2 / (2 * b[5] ** 2)),
                 x, z, [200, 800, 1400, 1700, 500, 400], [-INF] * 4 + [0, 0], [INF] * 6, tries=100)
    print("Gauss2D", repr(s), list(p))
    x, y = peak()
    for lo, hi in [(0.1, 10), (0.1, 0.5)]:
        s, p = least(gauss_amp, x, y, [40, 3000, 2031.7, 0.8 if hi > 1 else 0.45], [-INF, -INF, -INF, lo],
                     [INF, INF, INF, hi], tries=100)
        print("GaussAmp with w in [%g, %g]" % (lo, hi), repr(s), list(p))


if __name__ == "__main__":
    main()
