#!/usr/bin/env python3
"""What a result opened directly costs in memory, per step and per node.

    bench/result_memory.py SNAPSHOT [--work DIR] [--sides 200,400] [--steps 1,11,21]

Writes results of an n x n grid of QUAD elements ((n + 1)^2 nodes) as .msh
2.2 text files with a scalar ("temp") and a vector ("disp", the
displacement) node data view over S steps, opens each with quenmark-snapshot
SNAPSHOT (RESULT OUT.png) and prints its peak resident size (GNU time), then
the slope of the peak in the steps: the bytes a step costs per node.
"""

import argparse
import os
import subprocess
import tempfile


def write_result(path, n, steps):
    node = lambda i, j: (n + 1) * j + i + 1
    with open(path, "w") as f:
        f.write("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n%d\n" % ((n + 1) ** 2))
        for j in range(n + 1):
            for i in range(n + 1):
                f.write("%d %g %g 0\n" % (node(i, j), i / n, j / n))
        f.write("$EndNodes\n$Elements\n%d\n" % (n * n))
        for j in range(n):
            for i in range(n):
                f.write("%d 3 2 0 1 %d %d %d %d\n" % (n * j + i + 1, node(i, j), node(i + 1, j),
                                                     node(i + 1, j + 1), node(i, j + 1)))
        f.write("$EndElements\n")
        for s in range(steps):
            for name, comps in (("temp", 1), ("disp", 3)):
                f.write("$NodeData\n1\n\"%s\"\n1\n%g\n3\n%d\n%d\n%d\n" % (name, s, s, comps,
                                                                         (n + 1) ** 2))
                for j in range(n + 1):
                    for i in range(n + 1):
                        v = 0.001 * s * (i + j)
                        f.write("%d %s\n" % (node(i, j), " ".join(["%.6g" % v] * comps)))
                f.write("$EndNodeData\n")


def peak_kb(snapshot, path, out):
    stats = out + ".time"
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", stats, snapshot, path, out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   env=dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1"))
    with open(stats) as f:
        return int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("snapshot")
    parser.add_argument("--work")
    parser.add_argument("--sides", default="200,400")
    parser.add_argument("--steps", default="1,11,21")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="result-memory-")
    os.makedirs(work, exist_ok=True)
    steps = [int(s) for s in args.steps.split(",")]
    for n in [int(s) for s in args.sides.split(",")]:
        nodes = (n + 1) ** 2
        peaks = []
        for s in steps:
            path = os.path.join(work, "grid%d-%d.msh" % (n, s))
            write_result(path, n, s)
            peaks.append(peak_kb(args.snapshot, path, os.path.join(work, "out.png")))
            os.remove(path)
            print("%7d nodes, %3d steps: peak %8.1f MB" % (nodes, s, peaks[-1] / 1024.0))
        slope = (peaks[-1] - peaks[0]) * 1024.0 / (steps[-1] - steps[0])
        print("%7d nodes: %.1f bytes per node and step (4 components a node: 32 held)"
              % (nodes, slope / nodes))


if __name__ == "__main__":
    main()
