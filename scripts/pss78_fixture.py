#!/usr/bin/env python3
"""Writes tests/fixtures/conversion/pss78_salinity.csv: points of the Practical
Salinity Scale 1978 (UNESCO 1983, Fofonoff and Millard), computed here from
the published equations alone, for checking the program's salinity.

Each row is R (conductivity ratio to C(35, 15, 0) = 42.914 mS/cm), T (degC),
P (dbar) and S. S is drawn first over 2..42 with T over -2..35 and P over
0..10000, and R is found from it by bisection, so the table covers the
salinity range evenly.
"""
import math
import pathlib
import random

A = (0.0080, -0.1692, 25.3851, 14.0941, -7.0261, 2.7081)
B = (0.0005, -0.0056, -0.0066, -0.0375, 0.0636, -0.0144)
K = 0.0162
C = (0.6766097, 2.00564e-2, 1.104259e-4, -6.9698e-7, 1.0031e-9)
D = (3.426e-2, 4.464e-4, 4.215e-1, -3.107e-3)
E = (2.070e-5, -6.370e-10, 3.989e-15)


def salinity(r, t, p):
    rt_ = sum(c * t**i for i, c in enumerate(C))
    rp = 1 + p * (E[0] + E[1] * p + E[2] * p * p) / (1 + D[0] * t + D[1] * t * t + (D[2] + D[3] * t) * r)
    rt = r / (rp * rt_)
    dt = t - 15
    root = math.sqrt(rt)
    return (sum(a * root**i for i, a in enumerate(A))
            + dt / (1 + K * dt) * sum(b * root**i for i, b in enumerate(B)))


def ratio(s, t, p):
    low, high = 0.0, 5.0
    for _ in range(200):
        mid = (low + high) / 2
        if salinity(mid, t, p) < s:
            low = mid
        else:
            high = mid
    return (low + high) / 2


def main():
    # The check values published with the scale.
    assert abs(salinity(1.0, 15.0, 0.0) - 35.0) < 1e-4
    assert abs(salinity(1.888091, 40.0, 10000.0) - 40.0000) < 5e-5
    rng = random.Random(1978)
    rows = ["R,T,P,S"]
    for _ in range(300):
        s = rng.uniform(2, 42)
        t = rng.uniform(-2, 35)
        p = rng.uniform(0, 10000)
        r = ratio(s, t, p)
        rows.append(f"{r:.12f},{t:.6f},{p:.4f},{salinity(r, t, p):.10f}")
    out = pathlib.Path(__file__).resolve().parent.parent / "tests/fixtures/conversion/pss78_salinity.csv"
    out.write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
