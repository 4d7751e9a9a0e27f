#!/usr/bin/python3
"""Prints the tail-probability reference tables of DistributionsTest.cpp and StudentizedRangeTest.cpp.

Usage: python3 TailReference.py t|f|normal|beta|range|two-groups|many-groups [first step]

Every reference comes from mpmath (1.3, at 40 digits unless said) and from nothing in the
program: the Student t and F tails from the regularized incomplete beta function (mpmath.betainc),
the normal tail from mpmath.erfc, and the upper tail of the studentized range from its defining
double integral: the range of cc normal values, cc·∫ φ(x)·(Φ(x)^(cc−1) − (Φ(x) − Φ(x − w))^(cc−1)) dx
(20-point Gauss-Legendre panels two wide at 30 digits, checked against erfc(w/2) for two values),
against the scaled chi density of the variance estimate over ln s (14-point panels one peak width
wide at 20 digits; 1 minus the independent cdf references of StudentizedRangeTest.cpp agrees to
1e-13). For two groups the studentized range is √2·|T|, so its tail is the two-sided t tail, which
reaches 1e-300.

The statistic of each row is chosen so that the tail is about 0.4, 0.1, 1e-3, 1e-8, 1e-16, 1e-30,
1e-60, 1e-100, 1e-200 or 1e-300 (bisection on the logarithm), then rounded to a double; the
reference is the exact tail at that double.
"""
import sys

import mpmath as mp

mp.mp.dps = 40

TAILS = [mp.mpf(s) for s in ('0.4', '0.1', '1e-3', '1e-8', '1e-16', '1e-30', '1e-60', '1e-100', '1e-200', '1e-300')]


def solve(fn, p, lo, hi):
    """x in [lo, hi] with fn(x) = p, fn decreasing; bisection on log x, rounded to a double."""
    lp = mp.log(p)
    a, b = mp.log(lo), mp.log(hi)
    for _ in range(200):
        m = (a + b) / 2
        if mp.log(fn(mp.e**m)) > lp:
            a = m
        else:
            b = m
    return float(mp.e**((a + b) / 2))


def t_upper(t, nu):
    t, nu = mp.mpf(t), mp.mpf(nu)
    return mp.betainc(nu / 2, mp.mpf(1) / 2, 0, nu / (nu + t * t), regularized=True) / 2


def f_upper(f, d1, d2):
    f, d1, d2 = mp.mpf(f), mp.mpf(d1), mp.mpf(d2)
    return mp.betainc(d2 / 2, d1 / 2, 0, d2 / (d1 * f + d2), regularized=True)


def f_lower(f, d1, d2):
    f, d1, d2 = mp.mpf(f), mp.mpf(d1), mp.mpf(d2)
    return mp.betainc(d1 / 2, d2 / 2, 0, d1 * f / (d1 * f + d2), regularized=True)


def normal_lower(x):
    return mp.erfc(-mp.mpf(x) / mp.sqrt(2)) / 2


def phi(x):
    return mp.exp(-x * x / 2) / mp.sqrt(2 * mp.pi)


def panels(f, lo, hi, width, nodes):
    """Composite Gauss-Legendre sum of f over [lo, hi] in panels of at most `width`."""
    count = int(mp.ceil((hi - lo) / width))
    half = (hi - lo) / count / 2
    total = mp.mpf(0)
    for k in range(count):
        mid = lo + (2 * k + 1) * half
        total += sum(w * f(mid + half * x) for x, w in zip(*nodes))
    return total * half


def range_upper_panels(w, cc, nodes):
    w, n = mp.mpf(w), cc - 1

    def g(x):
        a = normal_lower(x)
        if a == 0:
            return mp.mpf(0)
        return phi(x) * (-(a**n) * mp.expm1(n * mp.log1p(-normal_lower(x - w) / a)))

    return cc * panels(g, min(mp.mpf(-10), w / 2 - 12), w / 2 + 12, 2, nodes)


def q_upper_panels(q, cc, nu):
    """P(Q > q) over v = ln s by 14-point Gauss-Legendre panels one peak width wide (two wide for
    the range), far enough out on both flanks for e^-45 (the small-s flank falls like e^(f2·v))."""
    nodes = mp.gauss_quadrature(14, 'legendre')
    q, nu = mp.mpf(q), mp.mpf(nu)
    f2 = nu / 2
    c = f2 * mp.log(nu) - nu * mp.log(2) - mp.loggamma(f2)

    def g(v):
        s = mp.e**v
        return mp.exp(c + f2 * v - s * nu / 4) * range_upper_panels(q * mp.sqrt(s / 2), cc, nodes)

    peak = mp.log(2 * nu / (nu + q * q / 2))
    spread = 1 / mp.sqrt(f2)
    return panels(g, peak - 45 / f2 - 10 * spread, peak + 10 * spread + 3, spread, nodes)


CASES = ((3, 10, 3.0), (3, 2, 50.0), (3, 10, 30.0), (5, 20, 12.0), (4, 3, 6.0), (4, 14, 20.0), (10, 30, 25.0),
         (3, 1000, 15.0), (6, 6000, 20.0), (3, 2, 1e4))


def r(x):
    return repr(float(x))


def main(what):
    if what == 't':
        for nu in (1, 2.5, 5, 10, 30, 100, 1000):
            for p in TAILS:
                t = solve(lambda x: t_upper(x, nu), p, mp.mpf('1e-3'), mp.mpf('1e305'))
                print('{%s, %s, %s},' % (r(t), r(nu), r(t_upper(t, nu))))
    elif what == 'f':
        for d1, d2 in ((1, 1), (2, 10), (5, 50), (10, 3), (149, 149), (2.5, 40.5), (300, 200)):
            for p in TAILS:
                if f_upper(mp.mpf('1e300'), d1, d2) <= p:
                    f = solve(lambda x: f_upper(x, d1, d2), p, mp.mpf('1e-10'), mp.mpf('1e300'))
                    print('{%s, %s, %s, %s, %s},' % (r(f), r(d1), r(d2), r(f_upper(f, d1, d2)), r(f_lower(f, d1, d2))))
                if f_lower(mp.mpf('1e-300'), d1, d2) <= p:
                    f = solve(lambda x: 1 / f_lower(x, d1, d2), 1 / p, mp.mpf('1e-300'), mp.mpf('1e10'))
                    print('{%s, %s, %s, %s, %s},' % (r(f), r(d1), r(d2), r(f_upper(f, d1, d2)), r(f_lower(f, d1, d2))))
    elif what == 'normal':
        for p in TAILS:
            x = -solve(lambda z: normal_lower(-z), p, mp.mpf('1e-6'), mp.mpf('40'))
            print('{%s, %s},' % (r(x), r(normal_lower(x))))
    elif what == 'beta':
        for a, b in ((0.5, 0.5), (2, 3), (3, 2), (0.3, 5), (5, 0.3), (10, 2), (2, 10), (50, 30), (30, 50), (200, 250)):
            lower = lambda x: mp.betainc(mp.mpf(a), mp.mpf(b), 0, x, regularized=True)
            for p in TAILS:
                if lower(mp.mpf('1e-300')) <= p:
                    x = solve(lambda y: 1 / lower(y), 1 / p, mp.mpf('1e-300'), mp.mpf('0.999999'))
                    print('{%s, %s, %s, %s},' % (r(x), r(a), r(b), r(lower(x))))
    elif what == 'range':
        mp.mp.dps = 30
        nodes = mp.gauss_quadrature(20, 'legendre')
        for cc in (2, 3, 10):
            for w in (0.5, 2, 5, 10, 20, 35, 50):
                v = range_upper_panels(w, cc, nodes)
                # Two values: R = |X1 - X2| ~ |N(0, 2)|, P(R > w) = erfc(w/2).
                assert cc != 2 or abs(v / mp.erfc(mp.mpf(w) / 2) - 1) < mp.mpf('1e-25')
                print('{%s, %s, %s},' % (r(w), r(cc), r(v)))
    elif what == 'two-groups':
        for nu in (2, 5, 14, 100, 1000, 20000):
            for q in (3, 10, 30, 100, 1e4, 1e10, 1e30, 1e100, 1e150):
                v = 2 * t_upper(mp.mpf(q) / mp.sqrt(2), nu)
                if v >= mp.mpf('1e-300'):
                    print('{%s, 2, %s, %s},' % (r(q), r(nu), r(v)))
    elif what == 'many-groups':
        mp.mp.dps = 20
        for cc, nu, q in CASES[int(sys.argv[2])::int(sys.argv[3])]:
            print('{%s, %s, %s, %s},' % (r(q), r(cc), r(nu), r(q_upper_panels(q, cc, nu))), flush=True)


if __name__ == '__main__':
    main(sys.argv[1])
