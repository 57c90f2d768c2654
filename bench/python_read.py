#!/usr/bin/python3
"""quenmark.read against the C++ read and against meshio.read.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_read.py [RUNS]

On the 100 x 100 x 100 HEX grid of the benchmarks (10^6 cells): the fastest
of RUNS (default 5) turns of three runs each of ReadModelFile in C++
(bench_read's ReadModelFile/HEX/1e6) and of quenmark.read in this
interpreter, then the fastest of RUNS runs of
meshio.read of the same file through the quenmark format, and of
meshio.read of the same mesh as .vtu (meshio's default: binary, zlib) and
as .msh (meshio's default, Gmsh 4.1 binary, and Gmsh 2.2 text). The files
are kept in the benchmarks' cache folder ($QUENMARK_BENCH_CACHE, else
build/release/bench/cache-full).
"""

import gc
import os
import re
import subprocess
import sys
import time
from pathlib import Path

import meshio

import quenmark
import quenmark.meshio  # noqa: F401  (the format, for meshio.read of .model)

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
CACHE = Path(os.environ.get("QUENMARK_BENCH_CACHE", BUILD / "bench" / "cache-full"))


def fastest(runs, read):
    times = []
    for _ in range(runs):
        gc.collect()
        start = time.perf_counter()
        result = read()
        times.append(time.perf_counter() - start)
        del result
    return min(times)


def cpp_read(runs):
    """bench_read's fastest of runs of ReadModelFile/HEX/1e6, in seconds."""
    done = subprocess.run(
        [BUILD / "bench" / "bench_read", "--benchmark_filter=ReadModelFile/HEX/1e6/",
         f"--benchmark_repetitions={runs}", "--benchmark_report_aggregates_only=true"],
        capture_output=True, text=True, check=True,
        env={**os.environ, "QUENMARK_BENCH_CACHE": str(CACHE)})
    row = next(line for line in done.stdout.splitlines() if "_min" in line)
    value, unit = re.search(r"\s([\d.]+) (ns|us|ms|s)\s", row).groups()
    return float(value) * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit]


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    CACHE.mkdir(parents=True, exist_ok=True)
    # bench_read writes the grid into the cache on first use; the C++ and
    # the Python read take turns, three runs each, so that a change in the
    # machine's load meets both
    cpp = cpp_read(2)
    model_file = sorted(CACHE.glob("HEX_100x100x100_*.model"))[-1]
    python = float("inf")
    for _ in range(runs):
        cpp = min(cpp, cpp_read(3))
        python = min(python, fastest(3, lambda: quenmark.read(model_file)))

    mesh = meshio.read(model_file)
    others = {
        "vtu": (CACHE / "hex-100x100x100.vtu", {}),
        "msh 4.1 binary": (CACHE / "hex-100x100x100-41.msh", {}),
        "msh 2.2 text": (CACHE / "hex-100x100x100-22.msh",
                         {"file_format": "gmsh22", "binary": False}),
    }
    for path, options in others.values():
        if not path.exists():
            meshio.write(path, mesh, **options)
    del mesh

    rows = [("ReadModelFile (C++, bench_read)", model_file, cpp)]
    rows.append(("quenmark.read", model_file, python))
    rows.append(("meshio.read of .model (quenmark format)", model_file,
                 fastest(runs, lambda: meshio.read(model_file))))
    for name, (path, _) in others.items():
        rows.append((f"meshio.read of .{name}", path, fastest(runs, lambda p=path: meshio.read(p))))

    print(f"HEX 100 x 100 x 100 (10^6 cells), fastest of {runs} (C++ and quenmark.read: "
          f"of {runs} x 3), threads {os.environ.get('QUENMARK_NUM_THREADS', 'all')}, "
          f"load average {os.getloadavg()[0]:.1f}")
    print("| reader | file | MB | s | x C++ |")
    print("|---|---|---:|---:|---:|")
    for name, path, seconds in rows:
        print(f"| {name} | {path.name} | {path.stat().st_size / 1e6:.0f} | {seconds:.3f} "
              f"| {seconds / cpp:.2f} |")


if __name__ == "__main__":
    main()
