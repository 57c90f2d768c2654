#!/usr/bin/env python3
"""Writes a model file to standard output: a block of 16 x 12 x 10 HEX cells
with a heated inclusion inside it, off its centre, that no view of the
outer surface shows. The temperature falls off from the inclusion and a
little along x; the displacement is the block's thermal expansion, small.

    python3 examples/inclusion.py > inclusion.model
"""

import math
import sys

NX, NY, NZ = 16, 12, 10
INCLUSION = (10.5, 5.0, 4.0)  # the hot spot's centre
RADIUS = 2.5  # how far its heat reaches
EXPANSION = 2e-4  # per degree


def node(i, j, k):
    return 1 + i + (NX + 1) * (j + (NY + 1) * k)


def temperature(x, y, z):
    d2 = sum((a - b) ** 2 for a, b in zip((x, y, z), INCLUSION))
    return 20.0 + 0.5 * x + 80.0 * math.exp(-d2 / (RADIUS * RADIUS))


def main(out):
    centre = (NX / 2, NY / 2, NZ / 2)
    rows = []
    for k in range(NZ + 1):
        for j in range(NY + 1):
            for i in range(NX + 1):
                p = (float(i), float(j), float(k))
                t = temperature(*p)
                u = [EXPANSION * (t - 20.0) * (a - c) for a, c in zip(p, centre)]
                rows.append((p, u, t))
    out.write("# A block with a heated inclusion inside it (examples/inclusion.py).\n")
    out.write("$$$$$$\nNODE\n1\n%d 7\n3\n" % len(rows))
    out.write("1 1 3 position\n2 2 3 displacement\n3 3 1 temperature\n")
    for n, (p, u, t) in enumerate(rows, 1):
        out.write("%d %g %g %g %.6g %.6g %.6g %.6g\n" % (n, *p, *u, t))
    cells = NX * NY * NZ
    out.write("$$$$$$\nELEM_ARY_UNS\n1\nHEX\n1\n1 1 8 CORNER\n%d 8\n" % cells)
    e = 0
    for k in range(NZ):
        for j in range(NY):
            for i in range(NX):
                e += 1
                corners = [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                           node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                           node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)]
                out.write("%d %s\n" % (e, " ".join(map(str, corners))))
    out.write("$$$$$$\nVIEW\n1\na block with a heated inclusion\nVECTOR\n1\n1\n2\n")


if __name__ == "__main__":
    main(sys.stdout)
