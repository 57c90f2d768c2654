"""quenmark.read: the model as the C++ library loads it, bad files as the
viewer refuses them, and nothing on the notebook's output."""

import gc
import os
import subprocess

import numpy as np
import pytest

import quenmark
from conftest import (BIN, EXAMPLE, ODD_MODEL, cpp_model, generate, program, run, same_bits,
                      write_model)

GRIDS = [("HEX", 3, 2, 2), ("TET", 2, 2, 1), ("QUAD", 3, 2), ("TRI", 2, 3)]


@pytest.fixture(params=["example", "odd"] + ["-".join(map(str, g)) for g in GRIDS])
def model_file(request, folder):
    if request.param == "example":
        return EXAMPLE
    if request.param == "odd":
        return write_model(folder, "odd.model", ODD_MODEL)
    type_name, *counts = request.param.split("-")
    return generate(folder, type_name, *counts)


def test_read_gives_the_libraries_values(model_file):
    expected = cpp_model(model_file)
    model = quenmark.read(model_file)

    assert [(model.variable_ids[name], name) for name in model.variables] == \
        [(var_id, name) for var_id, name, _ in expected["variables"]]
    for var_id, name, values in expected["variables"]:
        got = model.variables[name]
        assert got.dtype == np.float64
        assert same_bits(values, got), name
    assert [(a.id, a.type) for a in model.arrays] == \
        [(array_id, type_name) for array_id, type_name, _ in expected["arrays"]]
    for array, (_, _, table) in zip(model.arrays, expected["arrays"]):
        assert np.issubdtype(array.connectivity.dtype, np.integer)
        assert np.array_equal(array.connectivity, table)
    assert (model.view.array, model.view.position, model.view.displacement) == expected["view"]
    position = {var_id: values for var_id, _, values in expected["variables"]}[model.view.position]
    assert same_bits(position, model.points)
    assert model.points.shape[1] in (2, 3)


def test_arrays_outlive_the_model_and_write_through(folder):
    model = quenmark.read(EXAMPLE)
    points = model.points
    stress = model.variables["stress_xx"]
    cells = model.arrays[0].connectivity
    expected = cpp_model(EXAMPLE)
    del model
    gc.collect()
    # the arrays keep what the library read
    assert same_bits(expected["variables"][0][2], points)
    assert np.array_equal(expected["arrays"][0][2], cells)
    # the position and the variables share the node rows
    model = quenmark.read(EXAMPLE)
    model.points[:, 0] += 10
    assert np.all(model.variables["position"][:, 0] >= 10)
    model.variables["stress_xx"] *= 2
    assert same_bits(2 * stress, model.variables["stress_xx"])


def test_nothing_reaches_the_output_unless_asked(capfd, folder):
    model = quenmark.read(EXAMPLE)
    del model
    gc.collect()
    assert capfd.readouterr() == ("", "")

    model, transcript = quenmark.read(EXAMPLE, transcript=True)
    assert capfd.readouterr() == ("", "")
    # what quenmark-snapshot writes while loading (it writes the node
    # array's destruction line at its end, which a model that Python keeps
    # has not reached)
    done = run(program("quenmark-snapshot"), EXAMPLE, folder / "example.png")
    destroyed = "\tCNodeAryクラスの破壊\n".encode("cp932")
    assert done.stdout.endswith(destroyed)
    assert transcript == done.stdout[:-len(destroyed)]
    assert transcript.decode("cp932").startswith("\tCNodeAryクラスの生成")


BASE = [
    "$$$$$$", "NODE", "1",
    "4 4", "2",
    "1 1 2 pos",
    "2 2 2 disp",
    "1 0 0 0 0",
    "2 1 0 0 0",
    "3 1 1 0 0",
    "4 0 1 0 0",
    "$$$$$$", "ELEM_ARY_UNS", "1", "QUAD", "1", "1 1 4 CORNER", "1 4",
    "1 1 2 3 4 ",
    "$$$$$$", "VIEW", "1", "label", "VECTOR",
    "1",
    "1",
    "2",
]


def edited(edits):
    lines = [line + "\n" for line in BASE]
    for number, text in edits.items():
        lines[number - 1] = text
    return "".join(lines)


BAD_FILES = {
    "UnknownType": edited({15: "PYRAMID\n"}),
    "ShortNodeRow": edited({9: "2 1 0\n"}),
    "NodeBeyondTheBlock": edited({19: "1 1 2 3 5 \n"}),
    "ElementFieldNotANumber": edited({19: "1 1 2 x 4 \n"}),
    "ViewNamesAMissingArray": edited({25: "9\n"}),
    "ViewNamesAMissingVariable": edited({27: "7\n"}),
    "PositionOfFourComponents": edited({4: "4 5\n", 6: "1 1 4 pos\n", 7: "2 2 1 disp\n",
                                        **{row: f"{row - 7} 0 0 0 0 0\n" for row in range(8, 12)}}),
    "WindowsLineEnds": edited({}).replace("\n", "\r\n"),
    "EndsInsideTheViewBlock": "".join(line + "\n" for line in BASE[:24]),
    "Empty": "",
}


@pytest.mark.parametrize("name", BAD_FILES)
def test_a_bad_file_raises_what_the_viewer_prints(name, folder):
    path = write_model(folder, name + ".model", BAD_FILES[name])
    # the viewer ends before its window would open: no display is needed
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    viewer = subprocess.run([str(BIN / "quenmark"), str(path)], capture_output=True, env=env,
                            timeout=60)
    assert viewer.returncode != 0
    lines = viewer.stdout.decode("cp932", "replace").splitlines()
    errors = [line for line in lines if line.startswith("Error!-->")]

    with pytest.raises(quenmark.ModelError) as raised:
        quenmark.read(path)
    error = raised.value
    assert error.transcript == viewer.stdout
    assert error.path == str(path)
    if errors:
        assert error.line == errors[-1]
        assert str(error) == errors[-1]
        if errors[-1].endswith(")") and "(line " in errors[-1]:
            assert error.lineno == int(errors[-1].rsplit("(line ", 1)[1][:-1])
        else:
            assert error.lineno is None
    else:
        # the viewer ends without a word; the error says why
        assert error.line is None and error.lineno is None
        assert str(error) == "the view block names node variable 7; the node block has 1 and 2"
    # a ValueError, as a bad value is
    assert isinstance(error, ValueError)


def test_line_numbers_name_the_bad_line(folder):
    path = write_model(folder, "short.model", edited({9: "2 1 0\n"}))
    with pytest.raises(quenmark.ModelError) as raised:
        quenmark.read(path)
    assert raised.value.lineno == 9


def test_paths_that_cannot_be_read_raise_oserror(folder):
    with pytest.raises(FileNotFoundError):
        quenmark.read(folder / "missing.model")
    with pytest.raises(IsADirectoryError):
        quenmark.read(folder)
    fifo = folder / "fifo.model"
    os.mkfifo(fifo)
    with pytest.raises(OSError):
        quenmark.read(fifo)  # refused at once, not waited on


def test_a_name_given_twice_keeps_both(folder):
    path = write_model(folder, "twice.model", edited({7: "2 2 2 pos\n", 27: "2\n"}))
    model = quenmark.read(path)
    assert list(model.variables) == ["pos", "pos#2"]
    assert model.variable_ids == {"pos": 1, "pos#2": 2}
    assert model.displacement is model.variables["pos#2"]
