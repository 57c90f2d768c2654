"""quenmark.write and Model.from_arrays: the C++ writer's bytes, the arrays
back as the library reads them, and bad arrays refused before anything is
written."""

import os

import numpy as np
import pytest

import quenmark
from conftest import (EXAMPLE, HELPER, ODD_MODEL, cpp_model, generate, program, run, same_bits,
                      write_model)


@pytest.fixture(params=["example", "odd", "HEX", "TET", "QUAD", "TRI"])
def model_file(request, folder):
    if request.param == "example":
        return EXAMPLE
    if request.param == "odd":
        return write_model(folder, "odd.model", ODD_MODEL)
    counts = (3, 2, 2) if request.param in ("HEX", "TET") else (3, 2)
    return generate(folder, request.param, *counts)


def test_write_gives_the_cpp_writers_bytes(model_file, folder):
    run(HELPER, "write", model_file, folder / "cpp.model")
    quenmark.write(folder / "python.model", quenmark.read(model_file))
    assert (folder / "python.model").read_bytes() == (folder / "cpp.model").read_bytes()
    # and it reads back to the same model
    assert _same(cpp_model(folder / "python.model"), cpp_model(model_file))


def _same(a, b):
    return (a["nodes"] == b["nodes"] and a["view"] == b["view"]
            and [(i, n) for i, n, _ in a["variables"]] == [(i, n) for i, n, _ in b["variables"]]
            and all(same_bits(x, y) for (_, _, x), (_, _, y) in zip(a["variables"], b["variables"]))
            and [(i, t) for i, t, _ in a["arrays"]] == [(i, t) for i, t, _ in b["arrays"]]
            and all(np.array_equal(x, y) for (_, _, x), (_, _, y) in zip(a["arrays"], b["arrays"])))


SQUARE_MSH = """$MeshFormat
2.2 0 8
$EndMeshFormat
$Nodes
5
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0.5 0.5 0
$EndNodes
$Elements
6
1 15 2 0 1 1
2 1 2 0 1 1 2
3 2 2 0 1 1 2 5
4 2 2 0 1 2 3 5
5 2 2 0 1 3 4 5
6 2 2 0 1 4 1 5
$EndElements
$NodeData
1
"temperature"
1
0.0
3
0
1
5
1 20.5
2 21.25
3 22
4 0.1
5 1e-20
$EndNodeData
"""


def test_an_imported_model_is_written_back_byte_for_byte(folder):
    msh = write_model(folder, "square.msh", SQUARE_MSH)
    run(program("quenmark-import"), msh, folder / "imported.model")
    model = quenmark.read(folder / "imported.model")
    assert [a.type for a in model.arrays] == ["POINT", "LINE", "TRI"]
    assert "temperature" in model.variables
    quenmark.write(folder / "again.model", model)
    assert (folder / "again.model").read_bytes() == (folder / "imported.model").read_bytes()


def unit_squares():
    """2 x 1 unit squares: 6 nodes, 2 QUADs, and a triangle beside them."""
    points = np.array([[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1]], dtype=float)
    quads = np.array([[0, 1, 4, 3], [1, 2, 5, 4]])
    return points, quads


def test_from_arrays_writes_what_it_was_given(folder):
    points, quads = unit_squares()
    temperature = np.linspace(0, 1, 6)
    velocity = np.arange(12, dtype=np.float32).reshape(6, 2)
    stress = np.arange(54, dtype=float).reshape(6, 3, 3)
    model = quenmark.Model.from_arrays(
        points, [("LINE", [[0, 1]]), ("QUAD", quads), ("TRI", [[0, 1, 3]])],
        {"temperature": temperature, "velocity": velocity, "stress": stress})
    assert model.view == quenmark.View(array=2, position=1, displacement=2)
    model.write(folder / "squares.model")

    written = cpp_model(folder / "squares.model")
    assert [(i, n) for i, n, _ in written["variables"]] == [
        (1, "position"), (2, "displacement"), (3, "temperature"), (4, "velocity"), (5, "stress")]
    values = {n: v for _, n, v in written["variables"]}
    assert same_bits(points, values["position"])
    assert same_bits(np.zeros((6, 2)), values["displacement"])
    assert same_bits(temperature.reshape(6, 1), values["temperature"])
    assert same_bits(velocity, values["velocity"])
    assert same_bits(stress.reshape(6, 9), values["stress"])
    assert [(i, t) for i, t, _ in written["arrays"]] == [(1, "LINE"), (2, "QUAD"), (3, "TRI")]
    assert np.array_equal(written["arrays"][1][2], quads)
    assert written["view"] == (2, 1, 2)
    text = (folder / "squares.model").read_text()
    assert "\nQuenmark model\nVECTOR\n2\n1\n2\n" in text


def test_from_arrays_takes_a_displacement_array_or_name(folder):
    points, quads = unit_squares()
    moved = np.ones((6, 2))
    model = quenmark.Model.from_arrays(points, {"QUAD": quads}, {"u": moved}, displacement="u")
    assert model.view == quenmark.View(array=1, position=1, displacement=2)
    assert list(model.variables) == ["position", "u"]
    model = quenmark.Model.from_arrays(points, {"QUAD": quads}, displacement=moved)
    assert model.displacement is moved
    model = quenmark.Model.from_arrays(points, {"QUAD": quads}, {"displacement": moved})
    assert model.displacement is moved


def test_the_view_shows_the_highest_dimension_then_the_most_elements():
    points = np.zeros((8, 3))
    hexes = [list(range(8))]
    tets = [[0, 1, 2, 3], [4, 5, 6, 7]]
    model = quenmark.Model.from_arrays(points, [("QUAD", [[0, 1, 2, 3]] * 5), ("HEX", hexes),
                                                ("TET", tets)])
    assert model.view.array == 3
    model = quenmark.Model.from_arrays(points, [("TET", tets[:1]), ("HEX", hexes)])
    assert model.view.array == 1  # as many: the lower type code
    with pytest.raises(ValueError, match="no TRI, QUAD, TET or HEX array"):
        quenmark.Model.from_arrays(points, {"LINE": [[0, 1]]})


def _squares_model():
    points, quads = unit_squares()
    return quenmark.Model.from_arrays(points, {"QUAD": quads}, {"t": np.zeros(6)})


def _set_points(points):
    def spoil(model):
        model.points = points
    return spoil


def _set_cells(cells, type_name="QUAD"):
    def spoil(model):
        model.arrays[0] = quenmark.ElementArray(1, type_name, cells)
    return spoil


def _set(attribute, value):
    def spoil(model):
        setattr(model, attribute, value)
    return spoil


def _variable(name, values):
    def spoil(model):
        model.variables[name] = values
    return spoil


def _nan_at(node, component):
    def spoil(model):
        model.points = model.points.copy()
        model.points[node, component] = np.nan
    return spoil


BAD_MODELS = {
    "PointsOfFourComponents": (_set_points(np.zeros((6, 4))),
                               "has 4 components; a position needs 2 or 3"),
    "PointsOfOneComponent": (_set_points(np.zeros(6)), "has 1 components; a position needs 2 or 3"),
    "VariableOfOtherNodeCount": (_variable("t", np.zeros(5)), "has 5 nodes, the first variable 6"),
    "VariableOfText": (_variable("t", np.array(["a"] * 6)), "not real numbers"),
    "VariableOfComplexNumbers": (_variable("t", np.zeros(6, complex)), "not real numbers"),
    "NameWithABlank": (_variable("two words", np.zeros(6)), "a name is one word"),
    "NaNPosition": (_nan_at(4, 1), "is not finite at node 4"),
    "InfinitePosition": (_set_points(np.full((6, 2), np.inf)), "is not finite at node 0"),
    "NodeNumberTooLarge": (_set_cells([[0, 1, 4, 6]]), "names node 6; the nodes are numbered"),
    "NegativeNodeNumber": (_set_cells([[0, 1, -1, 3]]), "names node -1"),
    "HugeNodeNumber": (_set_cells(np.array([[0, 1, 2**40, 3]])), "names node 1099511627776"),
    "FloatNodeNumbers": (_set_cells(np.array([[0.0, 1, 4, 3]])), "not integers"),
    "WrongNodesPerElement": (_set_cells([[0, 1, 4]]), "has 3 nodes per element; a QUAD has 4"),
    "UnknownType": (_set_cells([[0, 1, 4, 3]], "PYRAMID"), "no element type 'PYRAMID'"),
    "NoElements": (_set_cells(np.zeros((0, 4), int)), "has 0 elements"),
    "FlatConnectivity": (_set_cells([0, 1, 4, 3]), "not a table of two dimensions"),
    "LabelWithALineEnd": (_set("label", "one\ntwo"), "the label holds a line end"),
    "CommentLabel": (_set("label", "# not a label"), "makes it a comment line"),
    "BadKind": (_set("kind", "TENSOR"), "the kind is 'SCALAR' or 'VECTOR'"),
    "ViewOfAMissingArray": (_set("view", quenmark.View(4, 1, 2)),
                            "the view names element array 4"),
    "ViewOfAMissingDisplacement": (_set("view", quenmark.View(1, 1, 9)),
                                   "node variable 9 as the displacement"),
    "RowLongerThanALine": (_variable("wide", np.full((6, 21), -1.2345678901234567e-300)),
                           "the row of node 1 takes 536 characters, more than the 510 a line holds"),
    "DuplicateArrayIds": (lambda m: m.arrays.append(quenmark.ElementArray(1, "QUAD", [[0, 1, 4, 3]])),
                          "each given to one array only"),
}


@pytest.mark.parametrize("name", BAD_MODELS)
def test_bad_arrays_raise_before_anything_is_written(name, folder):
    spoil, message = BAD_MODELS[name]
    target = folder / "kept.model"
    target.write_bytes(b"what was there")
    model = _squares_model()
    spoil(model)
    with pytest.raises(ValueError, match=".*" + message.replace("(", r"\(").replace(")", r"\)")):
        quenmark.write(target, model)
    assert target.read_bytes() == b"what was there"
    assert sorted(os.listdir(folder)) == ["kept.model"]


@pytest.mark.parametrize("spoil", [
    _set_cells([[0, 1, 4, 3]], 5),
    _variable(7, np.zeros(6)),
    lambda model: model.arrays.__setitem__(0, quenmark.ElementArray(1.5, "QUAD", [[0, 1, 4, 3]])),
    _set("label", b"bytes"),
    _set("view", quenmark.View("1", 1, 2)),
], ids=["TypeOfNoStr", "NameOfNoStr", "IdOfNoInteger", "LabelOfBytes", "ViewIdOfText"])
def test_values_of_the_wrong_kind_raise_type_error(spoil, folder):
    model = _squares_model()
    spoil(model)
    with pytest.raises(TypeError):
        quenmark.write(folder / "kept.model", model)
    assert os.listdir(folder) == []


def test_ids_beyond_any_the_library_takes_are_refused(folder):
    model = _squares_model()
    model.arrays[0].id = 2**70
    with pytest.raises(ValueError, match="an id is from 1 to 254"):
        quenmark.write(folder / "kept.model", model)


def test_a_file_that_cannot_be_written_raises_oserror(folder):
    model = _squares_model()
    with pytest.raises(FileNotFoundError):
        quenmark.write(folder / "no" / "such" / "folder.model", model)
    with pytest.raises(OSError):
        quenmark.write(folder, model)
    assert sorted(os.listdir(folder)) == []


def test_a_dash_is_a_file_of_that_name(folder, capfd, monkeypatch):
    monkeypatch.chdir(folder)
    quenmark.write("-", _squares_model())
    assert capfd.readouterr() == ("", "")
    assert (folder / "-").read_text().startswith("$$$$$$\nNODE_ARY\n1\n6 5\n3\n")
