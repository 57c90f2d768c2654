#!/usr/bin/env python3
"""A mutation campaign on quenmark-import.

    bench/import_campaign.py WORK IMPORTER [IMPORTER...] [--direct SNAPSHOT] [--inputs N]
                             [--jobs J] [--seed S] [--vtk-writer PROGRAM] [--pvpython PVPYTHON]
                             [--only EXT,EXT,...]

Writes fresh seeds of every format the importer takes into WORK/seeds (Gmsh
writes most of them, through a small program built here against libgmsh;
.ply, .nas and a mesh with node data are written by hand), mutates them
into N inputs (bit flips, bytes set, spans cut, doubled or inserted,
numbers swapped for extreme ones, files cut short), and runs every
importer given on every input, J at a time. Each run is capped by the
campaign itself: 4 GiB of address space and 40 s of CPU time (prlimit), and
60 s of wall-clock time. An importer's run counts as a crash when a signal
ends it, as a hang when the wall clock ends it, and as a memory finding
when it ends on the address-space cap or grows past 1 GiB resident. The
tally, and the inputs behind each finding, go to WORK/report.txt and
WORK/findings/.

With --vtk-writer (build/release/tests/import/quenmark_vtk_writer), VTK's own
writers add fresh seeds of the VTK family: .vtu in each of its forms, legacy
.vtk of versions 4 and 5, text and binary, a .pvtu with its pieces, a .vtm
with its data sets, a .pvd collection of two steps with its files, an
Exodus II file and an EnSight case with its files;
with --pvpython, ParaView's CGNS writer adds a .cgns. A seed of several
files is a bundle: each input made from it is a folder of its own holding
all of them, one file (the naming one or one it names) mutated. --only
keeps the seeds of those extensions.

With --direct, quenmark-snapshot SNAPSHOT runs on every input too, opening it
directly (INPUT OUT.png): the same wall from the viewer's side, its lines
on standard error. Every run has a temporary folder of its own, and a run
that leaves anything in it is counted as leaving files behind.
"""

import argparse
import collections
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

SEED_PROGRAM = r"""
#include <gmsh.h>
#include <string>
// A cube of n^3 cells (tetrahedra, or hexahedra when hex), or of prisms
// (a triangulated square extruded in layers), written as each file named.
static void Cube(int n, bool hex, bool prisms)
{
    gmsh::clear();
    gmsh::model::add("cube");
    const int point = gmsh::model::geo::addPoint(0, 0, 0);
    gmsh::vectorpair out;
    gmsh::model::geo::extrude({{0, point}}, 1, 0, 0, out, {n}, {}, hex || prisms);
    gmsh::model::geo::extrude({{1, out[1].second}}, 0, 1, 0, out, {n}, {}, hex);
    gmsh::model::geo::extrude({{2, out[1].second}}, 0, 0, 1, out, {n}, {}, hex || prisms);
    gmsh::model::geo::synchronize();
    gmsh::model::mesh::generate(3);
}
int main(int argc, char** argv)
{
    const std::string dir = argv[1];
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::option::setNumber("Mesh.SaveAll", 1);
    auto write = [&](const std::string& name, double version, int binary) {
        gmsh::option::setNumber("Mesh.MshFileVersion", version);
        gmsh::option::setNumber("Mesh.Binary", binary);
        gmsh::write(dir + "/" + name);
    };
    Cube(2, false, false);
    write("tet_v22.msh", 2.2, 0);
    write("tet_v41.msh", 4.1, 0);
    write("tet_v41_bin.msh", 4.1, 1);
    write("tet.vtk", 4.1, 0);
    write("tet_bin.vtk", 4.1, 1);
    write("tet.unv", 4.1, 0);
    write("tet.mesh", 4.1, 0);
    write("tet.stl", 4.1, 0);
    write("tet_bin.stl", 4.1, 1);
    write("tet.ply2", 4.1, 0);
    write("tet.wrl", 4.1, 0);
    Cube(2, true, false);
    write("hex_v22_bin.msh", 2.2, 1);
    write("hex_v41.msh", 4.1, 0);
    write("hex.bdf", 4.1, 0);
    write("hex.p3d", 4.1, 0);
    write("hex.vtk", 4.1, 0);
    Cube(2, false, true);
    write("prism_v41.msh", 4.1, 0);
    write("prism.vtk", 4.1, 0);
    write("prism.bdf", 4.1, 0);
    gmsh::finalize();
}
"""

HAND_SEEDS = {
    "square.ply": "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
    "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
    "quads.nas": "BEGIN BULK\n"
    + "".join(
        "GRID    %-8d        %-8s%-8s0.0\n" % (i + 1, "%.1f" % x, "%.1f" % y)
        for i, (x, y) in enumerate(
            [(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1), (1.5, 0), (2, 0.5), (1.5, 1), (1, 0.5),
             (1.5, 0.5)])
    )
    + "CQUAD4  1       1       1       2       5       4\n"
    "CQUAD   2       1       2       3       6       5       7       8       +\n"
    "+       9       10      11\nENDDATA\n",
    # a result of three steps: node, element and element-node data
    "steps.msh": "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n6\n1 0 0 0\n2 1 0 0\n3 2 0 0\n"
    "4 0 1 0\n5 1 1 0\n6 2 1 0\n$EndNodes\n$Elements\n2\n11 3 2 0 1 1 2 5 4\n12 3 2 0 1 2 3 6 5\n"
    "$EndElements\n"
    + "".join(
        "$NodeData\n1\n\"disp\"\n1\n%g\n3\n%d\n3\n6\n" % (0.5 * s, s)
        + "".join("%d %g 0 0\n" % (n, 0.1 * s * n) for n in range(1, 7))
        + "$EndNodeData\n$ElementData\n1\n\"mat\"\n1\n%g\n3\n%d\n1\n2\n11 %d\n12 %d\n"
        "$EndElementData\n" % (0.5 * s, s, 1 + s, 5 + s)
        + "$ElementNodeData\n1\n\"en\"\n1\n%g\n3\n%d\n1\n2\n11 4 1 2 3 4\n12 4 5 6 7 8\n"
        "$EndElementNodeData\n" % (0.5 * s, s)
        for s in range(3)),
    "views.msh": "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n5\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
    "4 0 0 1\n5 1 1 1\n$EndNodes\n$Elements\n2\n1 4 2 0 1 1 2 3 4\n2 4 2 0 1 2 3 4 5\n"
    "$EndElements\n$NodeData\n1\n\"disp\"\n1\n0.0\n3\n0\n3\n5\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
    "4 0 0 1\n5 1 1 1\n$EndNodeData\n$NodeData\n1\n\"t\"\n1\n0.0\n3\n1\n1\n2\n1 5\n2 6\n"
    "$EndNodeData\n",
}

INTERESTING = [b"-1", b"0", b"1", b"-2147483649", b"2147483648", b"4294967296", b"4294967295",
               b"9223372036854775807", b"18446744073709551615", b"1e308", b"-1e308", b"nan",
               b"inf", b"99999999", b"65536", b"255", b"100"]
CPU_CAP = 10  # seconds of CPU time for one run
WALL_CAP = 45  # seconds of wall-clock time for one run
NUMBER = re.compile(rb"-?\d+(\.\d+)?([eE][-+]?\d+)?")


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        if not data:
            data = bytearray(b"\n")
        kind = rng.randrange(8)
        at = rng.randrange(len(data))
        if kind == 0:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 1:
            data[at] = rng.choice([0, 0xFF, ord("-"), ord("9"), ord("\n"), ord(" "), rng.randrange(256)])
        elif kind == 2:
            del data[at:at + rng.randint(1, 64)]
        elif kind == 3:
            span = data[at:at + rng.randint(1, 256)]
            data[at:at] = span * rng.randint(1, 4)
        elif kind == 4:
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        elif kind in (5, 6):
            numbers = list(NUMBER.finditer(bytes(data)))
            if numbers:
                m = rng.choice(numbers)
                data[m.start():m.end()] = rng.choice(INTERESTING)
        else:
            del data[at:]
    return bytes(data)


# The files of the VTK family's seeds that name others, with the files they
# name (a string: every file whose name begins with it): each a bundle,
# seeds/NAME.bundle/ holding all of them.
VTK_BUNDLES = {
    "cells.pvtu": ["cells_0.vtu", "cells_1.vtu"],
    "cells.vtm": ["cells/cells_0.vtu", "cells/cells_1.vtu"],
    "series.pvd": "series_",
    "plain.0.case": "plain.0.",
}
CGNS_SCRIPT = """import sys
from paraview.simple import *
exodus = OpenDataFile(sys.argv[1])
exodus.ApplyDisplacements = 0
SaveData(sys.argv[2], proxy=MergeBlocks(Input=exodus))
"""


def write_vtk_seeds(writer, pvpython, seeds):
    """VTK's writers write the VTK family's seeds; those that name other
    files become bundles."""
    with tempfile.TemporaryDirectory() as written:
        subprocess.run([writer, "seeds", written], check=True, stdout=subprocess.DEVNULL)
        if pvpython:
            script = os.path.join(written, "to_cgns.py")
            with open(script, "w") as f:
                f.write(CGNS_SCRIPT)
            subprocess.run([pvpython, script, os.path.join(written, "blocks.exo"),
                            os.path.join(written, "blocks.cgns")], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.remove(script)
        taken = set()
        for index, named in VTK_BUNDLES.items():
            if isinstance(named, str):
                named = [f for f in os.listdir(written) if f.startswith(named) and f != index]
            bundle = os.path.join(seeds, index + ".bundle")
            for name in [index] + named:
                os.makedirs(os.path.dirname(os.path.join(bundle, name)), exist_ok=True)
                shutil.copy(os.path.join(written, name), os.path.join(bundle, name))
                taken.add(name.split("/")[0])
        for name in os.listdir(written):
            if name not in taken and os.path.isfile(os.path.join(written, name)):
                shutil.copy(os.path.join(written, name), os.path.join(seeds, name))


def seed_name(seed):
    """The name of the file a seed is read as: a bundle's naming file."""
    return seed[:-len(".bundle")] if seed.endswith(".bundle") else seed


def mutated_input(seed, inputs, i, rng):
    """Input i mutated from the seed: a file inputs/NNNNN.EXT, or for a
    bundle a folder inputs/NNNNN/ with all its files, one of them mutated
    (the naming one half of the time). Its path to read."""
    if not seed.endswith(".bundle"):
        with open(seed, "rb") as f:
            data = mutate(f.read(), rng)
        path = os.path.join(inputs, "%05d.%s" % (i, seed.rsplit(".", 1)[1]))
        with open(path, "wb") as f:
            f.write(data)
        return path
    folder = os.path.join(inputs, "%05d" % i)
    shutil.copytree(seed, folder)
    index = os.path.join(folder, os.path.basename(seed_name(seed)))
    files = sorted(os.path.join(root, f) for root, _, names in os.walk(folder) for f in names)
    target = index if rng.random() < 0.5 else rng.choice(files)
    with open(target, "rb") as f:
        data = mutate(f.read(), rng)
    with open(target, "wb") as f:
        f.write(data)
    return index


def run_one(importer, path, out, tmp):
    """Runs one importer on one input under the campaign's caps, with tmp as
    its temporary folder: its exit status or signal, whether the wall clock
    ended it, how long it took, its output, and its peak resident size (GNU
    time)."""
    stats = out + ".time"
    command = ["/usr/bin/time", "-f", "%M", "-o", stats, "prlimit", "--as=%d" % (4 << 30),
               "--cpu=%d:%d" % (CPU_CAP, CPU_CAP + 1), "--core=0", importer, path, out]
    start = time.monotonic()
    env = dict(os.environ, TMPDIR=tmp, LIBGL_ALWAYS_SOFTWARE="1")
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, env=env)
    try:
        stdout, stderr = proc.communicate(timeout=WALL_CAP)
        timed_out = False
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        stdout, stderr = proc.communicate()
        timed_out = True
    took = time.monotonic() - start
    returncode, rss_kb = proc.returncode, -1
    if os.path.exists(stats):
        with open(stats) as f:
            lines = f.read().strip().splitlines()
        os.remove(stats)
        if lines and lines[-1].isdigit():
            rss_kb = int(lines[-1])
        for line in lines:
            m = re.match(r"Command terminated by signal (\d+)", line)
            if m:
                returncode = -int(m.group(1))
            m = re.match(r"Command exited with non-zero status (\d+)", line)
            if m:
                returncode = int(m.group(1))
    return returncode, timed_out, took, stdout.decode(errors="replace"), \
        stderr.decode(errors="replace"), rss_kb


def classify(returncode, timed_out, stdout, stderr, rss_kb):
    if timed_out:
        return "hang"
    memory = rss_kb > (1 << 20) or "bad_alloc" in stderr or "Cannot allocate memory" in stderr
    if returncode is not None and returncode < 0:
        sig = -returncode
        if memory:
            return "memory"
        if sig == signal.SIGXCPU:
            return "hang"
        if sig == signal.SIGKILL:  # not the campaign's: the kernel's out-of-memory killer
            return "memory"
        return "crash:%s" % signal.Signals(sig).name
    if memory:
        return "memory"
    if returncode == 0:
        return "imported"
    lines = stdout + stderr
    if returncode in (1, 2) and lines.count("Error!-->") == 1:
        for key, name in (("Gmsh stopped on signal", "refused:child-crash"),
                          ("VTK stopped on signal", "refused:child-crash"),
                          ("of CPU time", "refused:child-cpu"),
                          ("Gmsh took more than", "refused:child-timeout"),
                          ("VTK took more than", "refused:child-timeout"),
                          ("MB of memory", "refused:child-memory")):
            if key in lines:
                return name
        return "refused"
    return "other:%s" % returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("importers", nargs="+")
    parser.add_argument("--direct", help="quenmark-snapshot, run on every input as well")
    parser.add_argument("--inputs", type=int, default=4000)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--vtk-writer", help="quenmark_vtk_writer, for seeds of the VTK family")
    parser.add_argument("--pvpython", help="pvpython, for a CGNS seed")
    parser.add_argument("--only", help="the seeds of these extensions alone, comma-separated")
    args = parser.parse_args()
    if args.direct:
        args.importers.append(args.direct)

    work = os.path.abspath(args.work)
    seeds = os.path.join(work, "seeds")
    inputs = os.path.join(work, "inputs")
    findings = os.path.join(work, "findings")
    for d in (seeds, inputs, findings):
        os.makedirs(d, exist_ok=True)
    with tempfile.TemporaryDirectory() as build:
        source = os.path.join(build, "seeds.cpp")
        with open(source, "w") as f:
            f.write(SEED_PROGRAM)
        subprocess.run(["g++", "-O1", "-std=c++17", source, "-o", os.path.join(build, "seeds"), "-lgmsh"],
                       check=True)
        subprocess.run([os.path.join(build, "seeds"), seeds], check=True)
    for name, text in HAND_SEEDS.items():
        with open(os.path.join(seeds, name), "w") as f:
            f.write(text)
    if args.vtk_writer:
        write_vtk_seeds(args.vtk_writer, args.pvpython, seeds)
    seed_files = sorted(os.listdir(seeds))
    if args.only:
        kept = ["." + ext.strip(".") for ext in args.only.split(",")]
        seed_files = [seed for seed in seed_files if seed_name(seed).endswith(tuple(kept))]

    rng = random.Random(args.seed)
    cases = []
    for i in range(args.inputs):
        seed = seed_files[i % len(seed_files)]
        cases.append(mutated_input(os.path.join(seeds, seed), inputs, i, rng))

    tally = {imp: collections.Counter() for imp in args.importers}
    by_format = {imp: collections.defaultdict(collections.Counter) for imp in args.importers}
    worst = {imp: 0.0 for imp in args.importers}
    scratch = tempfile.mkdtemp(prefix="campaign-out-", dir=work)

    def job(item):
        index, importer, path = item
        number = args.importers.index(importer)
        picture = importer == args.direct
        out = os.path.join(scratch, "%d-%05d.%s" % (number, index, "png" if picture else "model"))
        tmp = os.path.join(scratch, "tmp-%d-%05d" % (number, index))
        os.makedirs(tmp)
        returncode, timed_out, took, stdout, stderr, rss = run_one(importer, path, out, tmp)
        kind = classify(returncode, timed_out, stdout, stderr, rss)
        leftover = (returncode != 0 and os.path.exists(out)) or bool(os.listdir(tmp))
        shutil.rmtree(tmp, ignore_errors=True)
        if os.path.exists(out):
            os.remove(out)
        return importer, path, kind, took, leftover

    items = [(i, imp, path) for i, path in enumerate(cases) for imp in args.importers]
    leftovers = collections.Counter()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for importer, path, kind, took, leftover in pool.map(job, items):
            tally[importer][kind] += 1
            by_format[importer][path.rsplit(".", 1)[1]][kind.split(":")[0]] += 1
            worst[importer] = max(worst[importer], took)
            if leftover:
                leftovers[importer] += 1
            if kind in ("hang", "memory", "cpu") or kind.startswith(("crash", "other")):
                label = "%d-%s" % (args.importers.index(importer), kind.replace(":", "-"))
                os.makedirs(os.path.join(findings, label), exist_ok=True)
                shutil.copy(path, os.path.join(findings, label))
    shutil.rmtree(scratch, ignore_errors=True)

    with open(os.path.join(work, "report.txt"), "w") as report:
        for stream in (report, sys.stdout):
            print("inputs: %d mutated from %d seeds (%s), campaign seed %d" % (
                len(cases), len(seed_files), " ".join(seed_files), args.seed), file=stream)
            for imp in args.importers:
                print("\n%s" % imp, file=stream)
                for kind, count in sorted(tally[imp].items()):
                    print("  %-24s %6d" % (kind, count), file=stream)
                print("  longest run %.1f s; output or temporary files left: %d" % (
                    worst[imp], leftovers[imp]), file=stream)
                for ext, kinds in sorted(by_format[imp].items()):
                    print("    .%-5s %s" % (ext, ", ".join("%s %d" % kv for kv in sorted(kinds.items()))),
                          file=stream)


if __name__ == "__main__":
    main()
