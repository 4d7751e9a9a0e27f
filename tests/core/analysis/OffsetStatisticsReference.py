#!/usr/bin/python3
"""Writes OffsetStatisticsReference.inc, the reference table of OffsetStatisticsTest.cpp.

The data are values with a large common part (offsets 10^6 to 10^13, spreads 0.1 to 1, groups of 2
to 2,001 values), made the same way here and in the test: a 64-bit linear congruential generator
draws integers k, and a value is offset + (centre + k)·2^e, the second term exact, so the one
rounding of the addition is the same in C++ and in Python. The NIST StRD one-way ANOVA sets
SmLs01–09 are rebuilt from their published definition: nine groups centred on x.4, x.3, x.5, x.3,
x.5, x.3, x.5, x.3, x.5 (the digit after the offset), each group its centre followed by pairs
centre − 0.1, centre + 0.1, read from decimal text (correctly rounded in both languages); a
10^13 set is added.

Every reference is computed EXACTLY on the binary doubles of the data with fractions.Fraction;
only the square roots (standard deviations, t statistics, skewness, correlation) are taken
afterwards with 50-digit decimals. Beside each reference the table holds the number of correct
significant digits, -log10(|peer - exact|/|exact|) capped at 16, that the peer gets on the same
data: SciPy 1.10 (scipy.stats f_oneway, levene with center='median', tukey_hsd, ttest_1samp,
ttest_ind, ttest_rel, pearsonr, skew and kurtosis with bias=False, sem, variation) where SciPy
reports the statistic, otherwise NumPy evaluating the same formula directly (np.mean, np.var with
ddof=1, sums of squared deviations from np.mean; np.linalg.lstsq on the effect-coded design for the
two-way sums of squares). The test asks for at least the peer's digits, counted up to 14.5, and
never fewer than 13. Run with /usr/bin/python3 (Debian's python3-numpy and python3-scipy); the
output is the same on every run.
"""

import math
import os
from decimal import Decimal, getcontext
from fractions import Fraction as Q

import numpy as np
import scipy.stats as st

getcontext().prec = 50
MASK = (1 << 64) - 1


def lcg(state):
    return (state * 6364136223846793005 + 1442695040888963407) & MASK


# name, offset, exponent e of the step 2^e, range of k, seed, group sizes. The spread of a group
# is about range·2^e; the centre of group g is g·(range // 4).
CASES = [
    ("0 n30", 0.0, -10, 1000, 11, [30, 25, 35]),
    ("1e6 n2", 1e6, -13, 820, 12, [2, 2, 3]),
    ("1e6 n50", 1e6, -10, 1000, 13, [50, 40, 60]),
    ("1e7 n21", 1e7, -12, 1640, 14, [21, 21, 21, 21]),
    ("1e8 n2001", 1e8, -11, 1000, 15, [2001, 1500, 2001]),
    ("1e9 n3", 1e9, -13, 820, 16, [3, 4, 5]),
    ("1e10 n101", 1e10, -10, 1000, 17, [101, 99, 100]),
    ("1e11 n7", 1e11, -12, 410, 18, [7, 8, 9]),
    ("1e12 n2", 1e12, -13, 820, 19, [2, 2, 2, 2]),
    ("1e12 n21", 1e12, -10, 1000, 20, [21, 21, 21]),
    ("1e12 n2001", 1e12, -13, 820, 21, [2001, 2001, 2001]),
    ("1e13 n5", 1e13, -10, 1000, 22, [5, 6, 7]),
    ("1e13 n301", 1e13, -12, 1640, 23, [301, 250, 280, 320]),
    ("1e13 n2001", 1e13, -10, 1000, 24, [2001, 1000, 300]),
]

# name, the text of the offset before the decimal point, values per group.
NIST = [
    ("SmLs01", "1", 21),
    ("SmLs02", "1", 201),
    ("SmLs03", "1", 2001),
    ("SmLs04", "1000000", 21),
    ("SmLs05", "1000000", 201),
    ("SmLs06", "1000000", 2001),
    ("SmLs07", "1000000000000", 21),
    ("SmLs08", "1000000000000", 201),
    ("SmLs09", "1000000000000", 2001),
    ("SmLs09 at 1e13", "10000000000000", 2001),
]
NIST_CENTRES = [4, 3, 5, 3, 5, 3, 5, 3, 5]


def offset_data(case):
    _, offset, exponent, span, seed, sizes = case
    state = seed
    groups, codes = [], []
    for g, size in enumerate(sizes):
        centre = g * (span // 4)
        values, ks = [], []
        for _ in range(size):
            state = lcg(state)
            k = centre + (state >> 33) % span
            values.append(offset + math.ldexp(k, exponent))
            ks.append(k)
        groups.append(values)
        codes.append(ks)
    # A partner of group 0 for the correlation, correlated with it through its codes.
    partner = []
    for k in codes[0]:
        state = lcg(state)
        partner.append(3 * offset + math.ldexp(2 * k + (state >> 33) % span, exponent))
    mu = offset + math.ldexp(span // 3, exponent)
    return groups, partner, mu


def nist_data(base, size):
    groups = []
    for c in NIST_CENTRES:
        values = [float(f"{base}.{c}")]
        for _ in range((size - 1) // 2):
            values += [float(f"{base}.{c - 1}"), float(f"{base}.{c + 1}")]
        groups.append(values)
    return groups


# ---------------------------------------------------------------- exact arithmetic


def dec(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def qsqrt(q):
    return dec(q).sqrt()


def qmean(xs):
    return sum(xs, Q(0)) / len(xs)


def qss(xs):
    m = qmean(xs)
    return sum(((x - m) ** 2 for x in xs), Q(0))


def qvar(xs):
    return qss(xs) / (len(xs) - 1)


def qmedian(xs):
    s = sorted(xs)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def q_oneway(groups):
    allv = [x for g in groups for x in g]
    grand = qmean(allv)
    between = sum((len(g) * (qmean(g) - grand) ** 2 for g in groups), Q(0))
    within = sum((qss(g) for g in groups), Q(0))
    k, n = len(groups), len(allv)
    f = (between / (k - 1)) / (within / (n - k)) if within else None
    return between, within, f


def solve(a, b):
    """Exact Gauss–Jordan elimination; None when singular."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return None
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                factor = m[r][c] / m[c][c]
                m[r] = [x - factor * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def code(i, levels):
    return [(-1 if i == levels - 1 else (1 if e == i else 0)) for e in range(levels - 1)]


def design_row(i, j, ka, kb, interaction):
    ca, cb = code(i, ka), code(j, kb)
    row = [1] + ca + cb
    if interaction:
        row += [u * v for u in ca for v in cb]
    return row


def term_columns(ka, kb, interaction):
    terms = [("A", list(range(1, ka))), ("B", list(range(ka, ka + kb - 1)))]
    if interaction:
        terms.append(("AB", list(range(ka + kb - 1, ka * kb))))
    return terms


def twoway_cells(groups):
    """Factor A: the group; factor B: the row's place in its group modulo 3."""
    cells = {}
    for i, g in enumerate(groups):
        for r, y in enumerate(g):
            cells.setdefault((i, r % 3), []).append(y)
    kb = max(j for _, j in cells) + 1
    return cells, len(groups), kb


def q_twoway(groups, interaction):
    cells, ka, kb = twoway_cells(groups)
    if interaction and len(cells) < ka * kb:
        return None
    c = len(design_row(0, 0, ka, kb, interaction))
    n = sum(len(v) for v in cells.values())
    if c >= n:
        return None
    stats = {key: (len(v), qmean([Q(x) for x in v]), qss([Q(x) for x in v])) for key, v in cells.items()}

    def rss(columns):
        xtx = [[Q(0)] * len(columns) for _ in columns]
        xty = [Q(0)] * len(columns)
        for (i, j), (cnt, m, _) in stats.items():
            row = design_row(i, j, ka, kb, interaction)
            for a, ca in enumerate(columns):
                xty[a] += row[ca] * cnt * m
                for b, cb in enumerate(columns):
                    xtx[a][b] += cnt * row[ca] * row[cb]
        beta = solve(xtx, xty)
        if beta is None:
            return None
        total = Q(0)
        for (i, j), (cnt, m, ss) in stats.items():
            row = design_row(i, j, ka, kb, interaction)
            fitted = sum((row[ca] * beta[a] for a, ca in enumerate(columns)), Q(0))
            total += ss + cnt * (m - fitted) ** 2
        return total

    full = rss(list(range(c)))
    if full is None:
        return None
    out = {"ssError": full}
    for name, cols in term_columns(ka, kb, interaction):
        reduced = rss([x for x in range(c) if x not in cols])
        if reduced is None:
            return None
        out["ss" + name] = reduced - full
    out["ssTotal"] = qss([Q(x) for v in cells.values() for x in v])
    out["fA"] = (out["ssA"] / (ka - 1)) / (full / (n - c))
    return out


def np_twoway(groups, interaction):
    cells, ka, kb = twoway_cells(groups)
    rows, ys = [], []
    for i, g in enumerate(groups):
        for r, y in enumerate(g):
            rows.append(design_row(i, r % 3, ka, kb, interaction))
            ys.append(y)
    x, y = np.array(rows, dtype=float), np.array(ys)
    c = x.shape[1]

    def rss(columns):
        sub = x[:, columns]
        beta = np.linalg.lstsq(sub, y, rcond=None)[0]
        return float(((y - sub @ beta) ** 2).sum())

    full = rss(list(range(c)))
    out = {"ssError": full}
    for name, cols in term_columns(ka, kb, interaction):
        out["ss" + name] = rss([k for k in range(c) if k not in cols]) - full
    out["ssTotal"] = float(((y - y.mean()) ** 2).sum())
    out["fA"] = (out["ssA"] / (ka - 1)) / (full / (len(y) - c))
    return out


# ---------------------------------------------------------------- the statistics of one case


def np_oneway_ss(groups):
    allv = np.concatenate([np.array(g) for g in groups])
    grand = allv.mean()
    between = sum(len(g) * (np.mean(g) - grand) ** 2 for g in groups)
    within = sum(((np.array(g) - np.mean(g)) ** 2).sum() for g in groups)
    return between, within


def describe_rows(prefix, xs):
    q = [Q(x) for x in xs]
    n = len(q)
    a = np.array(xs)
    m, var = qmean(q), qvar(q)
    rows = [
        (prefix + ".mean", dec(m), np.mean(a)),
        (prefix + ".sum", dec(sum(q, Q(0))), np.sum(a)),
    ]
    if var > 0:
        sd = qsqrt(var)
        rows += [
            (prefix + ".variance", dec(var), np.var(a, ddof=1)),
            (prefix + ".sd", sd, np.std(a, ddof=1)),
            (prefix + ".se", qsqrt(var / n), st.sem(a)),
            (prefix + ".cv", 100 * sd / abs(dec(m)), 100 * st.variation(a, ddof=1)),
        ]
        m2 = qss(q) / n
        s3 = sum(((x - m) ** 3 for x in q), Q(0))
        s4 = sum(((x - m) ** 4 for x in q), Q(0))
        if n >= 3 and s3 != 0:
            skew = dec(s3 / n) / (dec(m2) * qsqrt(m2)) * dec(Q(n * (n - 1))).sqrt() / (n - 2)
            rows.append((prefix + ".skewness", skew, st.skew(a, bias=False)))
        if n >= 4:
            kurt = Q(n - 1) * ((n + 1) * ((s4 / n) / (m2 * m2) - 3) + 6) / ((n - 2) * (n - 3))
            rows.append((prefix + ".kurtosis", dec(kurt), st.kurtosis(a, bias=False)))
    return rows


def case_rows(groups, partner=None, mu=None, full=True):
    qg = [[Q(x) for x in g] for g in groups]
    rows = []
    between, within, f = q_oneway(qg)
    npb, npw = np_oneway_ss(groups)
    rows += [
        ("anova.ssBetween", dec(between), npb),
        ("anova.ssWithin", dec(within), npw),
        ("anova.f", dec(f), st.f_oneway(*groups).statistic),
    ]
    if not full:
        return rows
    k, n = len(groups), sum(len(g) for g in groups)

    deviations = []
    for g in qg:
        med = qmedian(g)
        deviations.append([abs(x - med) for x in g])
    lb, lw, lf = q_oneway(deviations)
    if lw > 0:
        rows.append(("levene.f", dec(lf), st.levene(*groups, center="median").statistic))

    tukey = st.tukey_hsd(*groups).statistic
    msw = within / (n - k)
    np_msw = npw / (n - k)
    for i in range(k):
        for j in range(i + 1, k):
            diff = qmean(qg[i]) - qmean(qg[j])
            t = dec(diff) / qsqrt(msw * (Q(1, len(qg[i])) + Q(1, len(qg[j]))))
            np_diff = np.mean(groups[i]) - np.mean(groups[j])
            np_t = np_diff / math.sqrt(np_msw * (1 / len(groups[i]) + 1 / len(groups[j])))
            rows.append((f"pair{i}{j}.difference", dec(diff), tukey[i][j]))
            rows.append((f"pair{i}{j}.t", t, np_t))

    g0, g1 = qg[0], qg[1]
    if len(g0) >= 2 and len(g1) >= 2:
        # One sample: group 0 against mu.
        qmu = Q(mu)
        diff = qmean(g0) - qmu
        rows.append(("t1.difference", dec(diff), np.mean(groups[0]) - mu))
        rows.append(("t1.t", dec(diff) / qsqrt(qvar(g0) / len(g0)), st.ttest_1samp(groups[0], mu).statistic))
        # Two samples, pooled and Welch.
        n1, n2 = len(g0), len(g1)
        v1, v2 = qvar(g0), qvar(g1)
        d = qmean(g0) - qmean(g1)
        pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2)
        rows.append(("t2.t", dec(d) / qsqrt((Q(1, n1) + Q(1, n2)) * pooled),
                     st.ttest_ind(groups[0], groups[1], equal_var=True).statistic))
        w1, w2 = v1 / n1, v2 / n2
        rows.append(("welch.t", dec(d) / qsqrt(w1 + w2), st.ttest_ind(groups[0], groups[1], equal_var=False).statistic))
        dof = (w1 + w2) ** 2 / (w1 * w1 / (n1 - 1) + w2 * w2 / (n2 - 1))
        a1, a2 = np.var(groups[0], ddof=1) / n1, np.var(groups[1], ddof=1) / n2
        rows.append(("welch.dof", dec(dof), (a1 + a2) ** 2 / (a1 * a1 / (n1 - 1) + a2 * a2 / (n2 - 1))))
        rows.append(("ftest.f", dec(v1 / v2), np.var(groups[0], ddof=1) / np.var(groups[1], ddof=1)))
        # Paired, row by row over the shorter group.
        m = min(n1, n2)
        diffs = [a - b for a, b in zip(g0[:m], g1[:m])]
        if m >= 2 and qvar(diffs) > 0:
            rows.append(("paired.t", dec(qmean(diffs)) / qsqrt(qvar(diffs) / m),
                         st.ttest_rel(groups[0][:m], groups[1][:m]).statistic))

    rows += describe_rows("describe", groups[0])

    if len(partner) >= 3:
        x, y = g0, [Q(v) for v in partner]
        mx, my = qmean(x), qmean(y)
        sxy = sum(((a - mx) * (b - my) for a, b in zip(x, y)), Q(0))
        r = dec(sxy) / qsqrt(qss(x) * qss(y))
        rows.append(("pearson.r", r, st.pearsonr(groups[0], partner).statistic))

    for interaction, prefix in ((True, "twoway"), (False, "additive")):
        exact = q_twoway(groups, interaction)
        if exact is None:
            continue
        peer = np_twoway(groups, interaction)
        for key, value in exact.items():
            rows.append((f"{prefix}.{key}", dec(value), peer[key]))
    return rows


def digits(value, exact):
    if not math.isfinite(value):
        return 0.0
    value = Decimal(float(value))
    if exact == 0:
        return 16.0 if value == 0 else 0.0
    error = abs(value - exact) / abs(exact)
    if error == 0:
        return 16.0
    return max(0.0, min(16.0, -float(error.log10())))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = [
        "// Generated by OffsetStatisticsReference.py (see there for how): the cases of offset data, and for",
        "// each case and statistic its exact value on the binary doubles of the data (to 21 digits) and",
        "// the correct significant digits the peer (SciPy, else NumPy) gets on the same data.",
        "// Do not edit by hand.",
        "",
        "const OffsetCase kOffsetCases[] = {",
    ]
    for name, offset, exponent, span, seed, sizes in CASES:
        out.append(f'    {{"{name}", {offset:.1f}, {exponent}, {span}, {seed}, {{{", ".join(map(str, sizes))}}}}},')
    out += ["};", "", "const NistCase kNistCases[] = {"]
    for name, base, size in NIST:
        out.append(f'    {{"{name}", "{base}", {size}}},')
    out += ["};", "", "const StatisticReference kReferences[] = {"]
    for case in CASES:
        groups, partner, mu = offset_data(case)
        for stat, exact, peer in case_rows(groups, partner, mu):
            out.append(f'    {{"{case[0]}", "{stat}", {exact:.20e}, {digits(peer, exact):.1f}}},')
    for name, base, size in NIST:
        groups = nist_data(base, size)
        for stat, exact, peer in case_rows(groups, full=False):
            out.append(f'    {{"{name}", "{stat}", {exact:.20e}, {digits(peer, exact):.1f}}},')
    out += ["};", ""]
    with open(os.path.join(here, "OffsetStatisticsReference.inc"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
