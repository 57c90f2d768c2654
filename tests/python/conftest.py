"""What the tests of the package quenmark share: the programs of the build
tree, the C++ helper that shows a model as the library loads it, model
files generated and written inline, and a PNG reader."""

import os
import struct
import subprocess
import zlib
from pathlib import Path

import numpy as np
import pytest

BIN = Path(os.environ["QUENMARK_BIN"])
HELPER = os.environ["QUENMARK_MODEL_HELPER"]
SOURCE = Path(os.environ["QUENMARK_SOURCE_DIR"])
EXAMPLE = SOURCE / "examples" / "cantilever.model"


def program(name):
    """The build tree's program, or a skip where it is not built."""
    path = BIN / name
    if not path.exists():
        pytest.skip(f"{name} is not built")
    return path


def run(*args, check=True):
    """Runs a program to its end; its CompletedProcess, output as bytes."""
    done = subprocess.run([str(arg) for arg in args], capture_output=True, timeout=300)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} ended with {done.returncode}: {done.stderr.decode()}")
    return done


def generate(folder, type_name, *counts):
    """A grid that quenmark-gen writes: HEX or TET of nx x ny x nz cubes, QUAD
    or TRI of nx x ny squares."""
    path = Path(folder) / f"{type_name.lower()}-{'x'.join(map(str, counts))}.model"
    run(program("quenmark-gen"), type_name, *counts, path)
    return path


def write_model(folder, name, text):
    path = Path(folder) / name
    path.write_bytes(text.encode() if isinstance(text, str) else text)
    return path


# Two variables under the ids the file asks for (5 before 2), values that
# need every digit, a NaN, a HEX array under id 3 and a TRI array under id 7
# whose nodes are no mesh, a SCALAR view, comments and blank lines.
ODD_MODEL = (
    "# a model whose ids and values keep a reader honest\n"
    "$$$$$$\nNODES\n4\n"
    "8 4\n2\n"
    "1 5 3 pos\n"
    "2 2 1 t\n"
    "1 0 0 0 0.1\n"
    "2 1 0 0 0.33333333333333331\n"
    "3 1 1 0 -0\n"
    "4 0 1 0 4.9406564584124654e-324\n"
    "5 0 0 1 1.7976931348623157e+308\n"
    "6 1 0 1 nan\n"
    "7 1 1 1 -inf\n"
    "8 0 1 1 123456789012345680\n"
    "\n"
    "$$$$$$\nELEM_ARY_UNS\n3\nHEX\n1\n1 1 8 CORNER\n1 8\n9 1 2 3 4 5 6 7 8\n"
    "$$$$$$\nELEM_ARY_UNS\n7\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3\n2   8 7 6\n"
    "$$$$$$\nVIEW\n1\n  a label, kept whole  \nSCALAR\n3\n5\n2\n"
)


def cpp_model(path):
    """The model at path as the C++ library loads it (the helper's dump):
    {"nodes": N, "variables": [(id, name, values)], "arrays": [(id, type,
    connectivity)], "view": (array, position, displacement)}."""
    lines = run(HELPER, "dump", path).stdout.decode().splitlines()
    model = {"variables": [], "arrays": []}
    at = 0
    while at < len(lines):
        words = lines[at].split()
        at += 1
        if words[0] == "nodes":
            model["nodes"] = int(words[1])
        elif words[0] == "variable":
            rows = lines[at:at + model["nodes"]]
            at += model["nodes"]
            values = np.array([[float.fromhex(v) for v in row.split()] for row in rows])
            model["variables"].append((int(words[1]), words[3], values.reshape(-1, int(words[2]))))
        elif words[0] == "array":
            count = int(words[3])
            rows = lines[at:at + count]
            at += count
            table = np.array([[int(v) for v in row.split()] for row in rows], dtype=np.int64)
            model["arrays"].append((int(words[1]), words[2], table.reshape(count, int(words[4]))))
        elif words[0] == "view":
            model["view"] = tuple(int(w) for w in words[1:])
    return model


def same_bits(a, b):
    """Equal arrays of float64, bit for bit (NaN equals NaN, -0 is not 0)."""
    a = np.ascontiguousarray(a, dtype=np.float64)
    b = np.ascontiguousarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def read_png(data):
    """The pixels of an 8-bit RGB PNG (bytes) as an H x W x 3 uint8 array."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at = 8
    idat = b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour, body[12]) == (8, 2, 0), "8-bit RGB, not interlaced"
        elif kind == b"IDAT":
            idat += body
    stride = width * 3
    raw = zlib.decompress(idat)
    out = bytearray(height * stride)
    up = bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        row = bytearray(line)
        if kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(line, up))
        elif kind in (1, 3, 4):
            for x in range(stride):
                left = row[x - 3] if x >= 3 else 0
                if kind == 1:
                    guess = left
                elif kind == 3:
                    guess = (left + up[x]) // 2
                else:
                    corner = up[x - 3] if x >= 3 else 0
                    p = left + up[x] - corner
                    pa, pb, pc = abs(p - left), abs(p - up[x]), abs(p - corner)
                    guess = left if pa <= pb and pa <= pc else (up[x] if pb <= pc else corner)
                row[x] = (row[x] + guess) & 255
        out[y * stride:(y + 1) * stride] = row
        up = bytes(row)
    return np.frombuffer(bytes(out), np.uint8).reshape(height, width, 3)


@pytest.fixture
def folder(tmp_path):
    return tmp_path
