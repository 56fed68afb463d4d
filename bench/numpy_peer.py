#!/usr/bin/python3
"""The batch calculations' formulas vectorised in numpy, as the peer that the
benchmark compares `tavik batch` with.  Doubles throughout: no Real48 rounding
and no reports, so this is a lower bound for the same work.

    /usr/bin/python3 bench/numpy_peer.py filter COUNT
        COUNT filter designs (signal frequency Fc = 9000 + i kHz, i = 0 ..
        COUNT - 1, every other field the form's default), each with its
        response table and chart points; prints the designs' N and A0 sums.
    /usr/bin/python3 bench/numpy_peer.py sweep POINTS
        Y parameters of the bipolar transistor KT315B (h21 100, f_gr 250 MHz,
        t_k 500 ps, C_k 7 pF, I_k 5 mA, W 3) from 1 MHz in steps of 1 kHz,
        written to standard output as the Touchstone file tavik writes.
"""

import sys

import numpy as np

# --- the preselector filter --------------------------------------------------

NEPERS_TO_DB = 8.6859
POWER_RATIO_TO_DB = 4.343
MAX_PASSES = 10000


def series_arctan(x):
    """The nine-term arctangent series of the loss functions, powers through
    exp and ln, as the program has it."""
    sign = np.sign(x)
    a = np.abs(x)
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        ln = np.log(np.where(a == 0, 1.0, a))
        small = np.zeros_like(a)
        large = np.full_like(a, np.pi / 2)
        for k in range(9):
            j = 2 * k + 1
            power = np.exp(j * ln)
            small += (-1) ** k * power / j
            large += (-1) ** (k + 1) / power / j
    out = np.where(a < 1, small, large)
    out = np.where(a == 1, np.pi / 4, out)
    return np.where(a == 0, 0.0, sign * out)


def link(fL, fH, de, f):
    band = f * f * (fH * fH - fL * fL)
    a = 2 * fL * fL * (f * f - fH * fH) / band + 1
    b = -(2 * fL * fL * fH * fH * de) / band
    r1 = np.sqrt((a + 1) ** 2 + b * b)
    r2 = np.sqrt((a - 1) ** 2 + b * b)
    K = 2 * fL * fH / (f * (fL + fH) * np.sqrt(r1 * r2))
    c = (r1 + r2) / 2
    s = np.sqrt(np.maximum(c * c - 1, 0))
    phi = (series_arctan((a + 1) / b) + series_arctan((a - 1) / b)) / 2
    return K, c, s, phi


def link_attenuation(fL, fH, de, f):
    _, c, s, _ = link(fL, fH, de, f)
    return np.log(c + s) * NEPERS_TO_DB


def mismatch_loss(fL, fH, de, f):
    K, _, _, phi = link(fL, fH, de, f)
    return np.log((K * K + 1 + 2 / K * np.cos(phi)) / 4) * POWER_RATIO_TO_DB


def filter_designs(count):
    i = np.arange(count, dtype=float)
    # The damping form's defaults: F 10000 kHz, m n 0.1, Gs 0.025, g11 0.004,
    # Ck 60 pF, d0 0.01.
    F, m, n, Gs, g11, Ck, d0 = 10000e3, 0.1, 0.1, 0.025, 0.004, 60e-12, 0.01
    rho = 1 / (F * 2 * np.pi * Ck)
    de = np.full(count, ((d0 / rho + m * m * Gs) + n * n * g11) * rho)
    Fc = (9000 + i) * 1e3
    dFsp, Se, Se07 = 7000e3, 32.0, 3.0
    Fstart, Fend, Fstep = 9000e3, 11000e3, 100e3
    Fp = Fc * de
    fL, fH = Fc - Fp * 0.5, Fc + Fp * 0.5
    Fsp, Fedge, step = Fc + dFsp, Fc - Fp * 0.5, Fp * 0.02
    N = np.zeros(count)
    A0 = np.zeros(count)
    busy = np.ones(count, dtype=bool)
    for _ in range(MAX_PASSES):
        if not busy.any():
            break
        b = busy
        l, h, d = fL[b], fH[b], de[b]
        num = Se - mismatch_loss(l, h, d, Fsp[b]) + mismatch_loss(l, h, d, Fc[b])
        den = link_attenuation(l, h, d, Fsp[b]) - link_attenuation(l, h, d, Fc[b])
        Nb = np.trunc(num / den) + 1
        A0b = Nb * link_attenuation(l, h, d, Fc[b]) + mismatch_loss(l, h, d, Fc[b])
        E = Nb * link_attenuation(l, h, d, Fedge[b]) + mismatch_loss(l, h, d, Fedge[b]) - A0b
        N[b], A0[b] = Nb, A0b
        fL[b] -= step[b]
        fH[b] += step[b]
        done = np.zeros(count, dtype=bool)
        done[b] = Se07 > E
        busy &= ~done
    fL += step
    fH -= step
    TL2 = (fH - fL) / (fL * 4 * np.pi * fH)
    TC1 = (fL + fH) / (fL * 4 * np.pi * fH)
    TC2 = fL / (fH * np.pi * (fH - fL))

    def selectivity(f):
        f = np.broadcast_to(f, (count, f.shape[-1]))
        args = [np.repeat(x[:, None], f.shape[1], axis=1) for x in (fL, fH, de)]
        return N[:, None] * link_attenuation(*args, f) + mismatch_loss(*args, f) - A0[:, None]

    # The report: A0 once more at Fc, the response table, and the chart's
    # points (its two ends and 41 rows).
    A0 = N * link_attenuation(fL, fH, de, Fc) + mismatch_loss(fL, fH, de, Fc)
    points = int(round((Fend - Fstart) / Fstep)) + 2
    table = selectivity(Fstart + Fstep * np.arange(points)[None, :])
    chart = selectivity(np.concatenate(([Fend, Fstart], Fstart + (Fend - Fstart) / 40 * np.arange(41)))[None, :])
    return N, A0, TL2 + TC1 + TC2, table, chart


# --- Y parameters of a bipolar transistor ------------------------------------

def y_sweep(points):
    h21, f_gr, t_k, C_k, I_k, w = 100.0, 250e6, 5e-10, 7e-12, 5.0, 3.0
    mhz = 1 + 0.001 * np.arange(points)
    F = mhz * 1e6
    beta = h21
    alpha = beta / (beta + 1)
    r_b = t_k * w / C_k
    r_e = 25.6 * alpha / I_k
    R_eq = r_e + r_b / beta
    f_S = f_gr * R_eq / r_b
    xi = F / f_S
    nu = F / f_gr
    D = 1 + xi * xi
    omega = 2 * np.pi * F
    inp = beta * R_eq * D
    transfer = (beta + 1) * R_eq * D
    y = np.empty((points, 9))
    y[:, 0] = mhz
    y[:, 1] = (1 + beta * nu * xi) / inp
    y[:, 2] = (beta * nu - xi) / inp
    y[:, 3] = beta / transfer
    y[:, 4] = -beta * xi / transfer
    y[:, 5] = -omega * t_k * (beta * nu - xi) / inp
    y[:, 6] = -omega * C_k + omega * t_k * (1 + beta * nu * xi) / inp
    y[:, 7] = 1e-4 + omega * t_k * xi / (R_eq * D)
    y[:, 8] = omega * C_k * (1 + r_b / (R_eq * D))
    return y


def main():
    what, count = sys.argv[1], int(sys.argv[2])
    if what == "filter":
        N, A0, elements, table, chart = filter_designs(count)
        print(N.sum(), A0.sum(), elements.sum(), table.sum(), chart.sum())
    elif what == "sweep":
        y = y_sweep(count)
        out = ["! Y-parameters of a bipolar transistor, computed by TAVIK",
               "! Two-port, Y11 Y21 Y12 Y22 in siemens, real and imaginary parts",
               "# MHZ Y RI R 1"]
        # The shortest digits that read back as the same double, like the program's.
        out.extend(" ".join(map(repr, row)) for row in y.tolist())
        sys.stdout.write("\n".join(out) + "\n")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
