# Centre lines, limits, sigma and capability values of control charts,
# computed with numpy from the charts' definitions, for the chart data test.
#
# Input lines:
#   V <type> <n> <nominal> <upper> <lower> <decimals> : <values...>
#   A <type> : <defects>,<inspected> ...
# Output, one line per input line:
#   V: c0 c1 u0 u1 l0 l1 sigma Cp Cpk Pp Ppk Ca subgroups
#   A: centre points, then the lower limits, then the upper limits
import math
import sys

import numpy as np

f32 = np.float32

FACTORS = """
2 1.880 0 3.267 1.128 1.880 2.660 3.760 0.5642 2.659 0 3.267 0.798
3 1.023 0 2.575 1.693 1.187 1.772 2.394 0.7236 1.954 0 2.568 0.886
4 0.729 0 2.282 2.059 0.796 1.457 1.880 0.7979 1.628 0 2.266 0.921
5 0.577 0 2.115 2.326 0.691 1.290 1.596 0.8407 1.427 0 2.089 0.940
6 0.483 0 2.004 2.534 0.549 1.184 1.410 0.8686 1.287 0.030 1.970 0.952
7 0.419 0.076 1.924 2.704 0.509 1.109 1.277 0.8882 1.182 0.118 1.882 0.959
8 0.373 0.136 1.864 2.847 0.432 1.054 1.175 0.9027 1.099 0.185 1.815 0.965
9 0.337 0.184 1.816 2.970 0.412 1.010 1.094 0.9139 1.032 0.239 1.761 0.969
10 0.308 0.223 1.777 3.078 0.363 0.975 1.028 0.9227 0.975 0.284 1.716 0.973
11 0.285 0.256 1.744 3.173 0.350 0.945 0.973 0.9300 0.927 0.321 1.679 0.975
12 0.266 0.284 1.716 3.258 0.316 0.921 0.925 0.9359 0.886 0.354 1.645 0.978
13 0.249 0.308 1.692 3.336 0.307 0.899 0.884 0.9410 0.850 0.382 1.618 0.979
14 0.235 0.329 1.671 3.407 0.281 0.880 0.848 0.9453 0.817 0.406 1.594 0.981
15 0.223 0.348 1.652 3.472 0.276 0.864 0.816 0.9490 0.789 0.428 1.572 0.982
16 0.212 0.364 1.636 3.532 0.255 0.849 0.788 0.9523 0.763 0.448 1.552 0.984
17 0.203 0.379 1.621 3.588 0.251 0.836 0.762 0.9551 0.739 0.466 1.534 0.985
18 0.194 0.392 1.608 3.640 0.234 0.824 0.738 0.9576 0.718 0.482 1.518 0.985
19 0.187 0.404 1.596 3.689 0.232 0.813 0.717 0.9599 0.698 0.497 1.503 0.986
20 0.180 0.414 1.586 3.735 0.218 0.803 0.697 0.9619 0.680 0.510 1.490 0.987
21 0.173 0.425 1.575 3.778 - - 0.679 0.9638 - 0.523 1.477 -
22 0.167 0.434 1.566 3.819 - - 0.662 0.9655 - 0.534 1.466 -
23 0.162 0.443 1.557 3.858 - - 0.647 0.9670 - 0.545 1.455 -
24 0.157 0.451 1.548 3.895 - - 0.632 0.9684 - 0.555 1.445 -
25 0.153 0.459 1.541 3.931 - - 0.619 0.9696 - 0.565 1.435 -
"""
COLUMNS = "A2 D3 D4 d2 med E2 A1 c2 A3 B3 B4 c4".split()
TABLE = {}
for row in FACTORS.strip().splitlines():
    cells = row.split()
    TABLE[int(cells[0])] = {c: (None if v == "-" else f32(float(v))) for c, v in zip(COLUMNS, cells[1:])}

# Type -> (A, lower spread, upper spread, sigma divisor)
KIND_FACTORS = {0: ("A2", "D3", "D4", "d2"), 1: ("med", "D3", "D4", "d2"),
                2: ("E2", "D3", "D4", "d2"), 3: ("A3", "B3", "B4", "c4"),
                4: ("A1", "B3", "B4", "c2"), 6: ("E2", "D3", "D4", "d2")}


def rounded(x, decimals):
    """Rounded to decimals + 1 places, half away from zero; values not above
    one step are kept."""
    step = 1.0
    for _ in range(decimals + 1):
        step *= 0.1
    x = float(x)
    if abs(x) > step:
        return f32(step * math.trunc(x / step + math.copysign(0.5, x)))
    return f32(x)


def variables(kind, n, nominal, upper, lower, dec, v):
    v = np.array(v, dtype=np.float32)
    count = len(v)
    centres, spreads = [], []
    if kind == 0:
        for k in range(count // n):
            run = v[k * n:(k + 1) * n].astype(np.float64)
            centres.append(rounded(sum(run) / n, dec))
            spreads.append(f32(run.max()) - f32(run.min()))
    elif kind == 1:
        for k in range(count // n):
            run = sorted(float(x) for x in v[k * n:(k + 1) * n])
            m = n // 2
            centres.append(f32(run[m]) if n % 2 else rounded((run[m - 1] + run[m]) / 2, dec))
            spreads.append(f32(run[-1]) - f32(run[0]))
    elif kind in (2, 6):
        centres = list(v)
        for i in range(count - n + 1):
            w = v[i:i + n].astype(np.float64)
            spreads.append(f32(w.max() - w.min()))
    elif kind in (3, 4):
        for k in range(count // n):
            run = v[k * n:(k + 1) * n].astype(np.float64)
            m = sum(run) / n
            ss = float(((run - m) ** 2).sum())
            s = 0.0 if n < 2 or ss <= 1e-10 else math.sqrt(ss / (n - 1 if kind == 3 else n))
            centres.append(rounded(m, dec))
            spreads.append(rounded(s, dec))
    x = rounded(np.mean(np.array(centres, dtype=np.float64)), dec)
    r = rounded(np.mean(np.array(spreads, dtype=np.float64)), dec)
    fa, flo, fhi, fdiv = (TABLE[n][c] for c in KIND_FACTORS[kind])
    c0, c1 = x, r
    u0, l0 = f32(x + fa * r), f32(x - fa * r)
    u1, l1 = f32(fhi * r), f32(flo * r)
    sigma = rounded(f32(r / fdiv), dec)
    overall = float(np.std(v.astype(np.float64), ddof=1)) if count > 1 else 0.0
    k = 6.0
    t = float(f32(upper) - f32(lower))
    xs = float(x)

    def cp_of(s):
        if abs(s) < 1e-10:
            return 0.0
        return t / (s * k)

    sg = float(sigma)
    cpu = (upper - xs) / sg / (k / 2) if abs(sg) >= 1e-10 else 0.0
    cpl = (xs - lower) / sg / (k / 2) if abs(sg) >= 1e-10 else 0.0
    cpk = min(cpu, cpl) if abs(sg) >= 1e-10 else 0.0
    ppk = 0.0 if abs(overall * k) < 1e-10 else min((xs - lower) / (overall * k) * 2,
                                                   (upper - xs) / (overall * k) * 2)
    ca = 0.0 if abs(t) <= 1e-5 else (xs - nominal) * 2 / t
    out = [c0, c1, u0, u1, l0, l1, sigma, cp_of(sg), cpk, cp_of(overall), ppk, ca, len(centres)]
    return [float(z) for z in out]


def attributes(kind, samples):
    charted = [(d, n) for d, n in samples if n > 1e-10]
    if kind == 9:  # C: defects of every sample, lower limit held at 0
        d = np.array([s[0] for s in samples], dtype=np.float64)
        c = d.mean() if len(d) else 0.0
        w = 3 * math.sqrt(max(c, 0.0))
        return [c] + [max(0.0, c - w)] * len(d) + [c + w] * len(d)
    d = np.array([s[0] for s in charted], dtype=np.float64)
    n = np.array([s[1] for s in charted], dtype=np.float64)
    p = d.sum() / n.sum() if n.sum() > 0 else 0.0
    if kind == 7:  # P: weighted centre, limits within 0 .. 1
        w = 3 * np.sqrt(p * (1 - p) / n)
        return [p] + list(np.clip(p - w, 0, 1)) + list(np.clip(p + w, 0, 1))
    if kind == 8:  # Pn: mean defects, weighted fraction
        npbar = d.mean() if len(d) else 0.0
        w = 3 * math.sqrt(max(npbar * (1 - p), 0.0))
        return [npbar] + [max(0.0, npbar - w)] * len(d) + [npbar + w] * len(d)
    if kind == 10:  # U: defects per unit
        w = 3 * np.sqrt(p / n)
        return [p] + list(np.maximum(p - w, 0.0)) + list(p + w)
    raise ValueError(kind)


for line in sys.stdin:
    head, _, tail = line.partition(":")
    h = head.split()
    if h[0] == "V":
        kind, n = int(h[1]), int(h[2])
        nominal, upper, lower = (float(f32(float(z))) for z in h[3:6])
        out = variables(kind, n, nominal, upper, lower, int(h[6]), [float(z) for z in tail.split()])
    else:
        samples = [tuple(float(z) for z in s.split(",")) for s in tail.split()]
        out = attributes(int(h[1]), samples)
    print(" ".join(repr(float(z)) for z in out))
