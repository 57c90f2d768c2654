"""The meshio format "quenmark": model files read and written by meshio, and
meshes of other formats carried through a model file."""

import os
import warnings

import meshio
import numpy as np
import pytest

import quenmark
import quenmark.meshio  # noqa: F401  (registers the format)
from conftest import EXAMPLE, cpp_model, same_bits, write_model


def test_meshio_reads_a_model_file():
    mesh = meshio.read(EXAMPLE)
    model = quenmark.read(EXAMPLE)
    assert same_bits(model.points, mesh.points)
    assert [(block.type, len(block.data)) for block in mesh.cells] == [("hexahedron", 40)]
    assert np.array_equal(mesh.cells[0].data, model.arrays[0].connectivity)
    assert sorted(mesh.point_data) == ["displacement", "stress_xx"]
    assert mesh.point_data["displacement"].shape == (99, 3)
    assert mesh.point_data["stress_xx"].shape == (99,)
    assert same_bits(model.variables["stress_xx"][:, 0], mesh.point_data["stress_xx"])


def mixed_mesh():
    """Two cubes side by side (hexahedra), a tetrahedron on top, a triangle
    and a quad on the side, with point data of 1, 3 and 9 components."""
    points = np.array([[x, y, z] for z in (0, 1) for y in (0, 1) for x in (0, 1, 2)]
                      + [[0.5, 0.5, 2.0]], dtype=float)
    cells = [
        ("hexahedron", np.array([[0, 1, 4, 3, 6, 7, 10, 9], [1, 2, 5, 4, 7, 8, 11, 10]])),
        ("tetra", np.array([[6, 7, 9, 12]])),
        ("triangle", np.array([[0, 1, 6]])),
        ("quad", np.array([[0, 3, 9, 6]])),
    ]
    count = len(points)
    point_data = {
        "temperature": np.linspace(10, 20, count),
        "velocity": np.arange(3 * count, dtype=float).reshape(count, 3) / 7,
        "stress": np.arange(9 * count, dtype=float).reshape(count, 9) / 3,
        "displacement": np.tile([0.0, 0.0, 0.25], (count, 1)),
    }
    return meshio.Mesh(points, cells, point_data=point_data)


def cells_by_type(mesh):
    merged = {}
    for block in mesh.cells:
        merged.setdefault(block.type, []).append(np.asarray(block.data))
    return {kind: np.concatenate(blocks) for kind, blocks in merged.items()}


@pytest.mark.parametrize("extension,file_format", [(".vtu", "vtu"), (".msh", "gmsh22")])
def test_a_mesh_of_another_format_goes_through_a_model_file(extension, file_format, folder):
    source = folder / ("mesh" + extension)
    meshio.write(source, mixed_mesh(), file_format=file_format)
    original = meshio.read(source)
    with warnings.catch_warnings():
        # .msh carries cell data (physical and geometrical tags)
        warnings.simplefilter("ignore")
        meshio.write(folder / "mesh.model", original)
    back = meshio.read(folder / "mesh.model")

    assert np.array_equal(original.points, back.points)
    expected = cells_by_type(original)
    got = cells_by_type(back)
    assert sorted(expected) == sorted(got)
    for kind in expected:
        assert np.array_equal(expected[kind], got[kind]), kind
    assert sorted(original.point_data) == sorted(back.point_data)
    for name, values in original.point_data.items():
        assert np.array_equal(np.asarray(values).reshape(back.point_data[name].shape),
                              back.point_data[name]), name
    assert back.point_data["stress"].shape == (len(back.points), 9)
    assert back.point_data["temperature"].shape == (len(back.points),)

    # the view shows the hexahedra, displaced by the displacement
    model = quenmark.read(folder / "mesh.model")
    shown = [array for array in model.arrays if array.id == model.view.array][0]
    assert shown.type == "HEX" and len(shown.connectivity) == 2
    assert same_bits(model.displacement, original.point_data["displacement"])


def test_a_model_file_goes_back_to_the_same_model(folder):
    mesh = meshio.read(EXAMPLE)
    meshio.write(folder / "again.model", mesh)
    before, after = cpp_model(EXAMPLE), cpp_model(folder / "again.model")
    assert [(i, n) for i, n, _ in after["variables"]] == [(1, "position"), (2, "displacement"),
                                                          (3, "stress_xx")]
    for (_, _, a), (_, _, b) in zip(before["variables"], after["variables"]):
        assert same_bits(a, b)
    assert np.array_equal(before["arrays"][0][2], after["arrays"][0][2])
    assert after["view"] == (1, 1, 2)


def test_cells_without_an_element_array_are_refused_by_name(folder):
    points = np.zeros((6, 3))
    mesh = meshio.Mesh(points, [("triangle", [[0, 1, 2]]), ("wedge", [[0, 1, 2, 3, 4, 5]])])
    with pytest.raises(meshio.WriteError, match="'wedge'"):
        meshio.write(folder / "wedge.model", mesh)
    assert os.listdir(folder) == []


def test_names_become_one_word_and_an_unfit_displacement_stays_data(folder):
    points = np.array([[0, 0], [1, 0], [0, 1]], dtype=float)
    mesh = meshio.Mesh(points, [("triangle", [[0, 1, 2]])],
                       point_data={"Temperature [K]": [1.0, 2.0, 3.0],
                                   "displacement": np.zeros((3, 9))})
    meshio.write(folder / "named.model", mesh)
    model = quenmark.read(folder / "named.model")
    assert list(model.variables) == ["position", "displacement", "Temperature_[K]",
                                     "displacement_2"]
    assert same_bits(model.displacement, np.zeros((3, 2)))
    assert model.variables["displacement_2"].shape == (3, 9)


@pytest.mark.parametrize("components,shown", [(2, True), (3, True), (1, False)])
def test_a_displacement_of_the_points_dimension_or_three_displaces(components, shown, folder):
    points = np.array([[0, 0], [1, 0], [0, 1]], dtype=float)
    moved = np.full((3, components), 0.5).squeeze()
    meshio.write(folder / "moved.model", meshio.Mesh(points, [("triangle", [[0, 1, 2]])],
                                                     point_data={"Displacement": moved}))
    model = quenmark.read(folder / "moved.model")
    assert ("Displacement" == model._name_of(model.view.displacement, "displacement")) == shown
    assert same_bits(model.variables["Displacement"], moved.reshape(3, -1))


def test_a_tensor_of_three_by_three_is_nine_components(folder):
    points = np.array([[0, 0], [1, 0], [0, 1]], dtype=float)
    stress = np.arange(27, dtype=float).reshape(3, 3, 3)
    meshio.write(folder / "tensor.model",
                 meshio.Mesh(points, [("triangle", [[0, 1, 2]])], point_data={"stress": stress}))
    assert same_bits(quenmark.read(folder / "tensor.model").variables["stress"],
                     stress.reshape(3, 9))


def test_lines_and_vertices_go_both_ways(folder):
    points = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0]], dtype=float)
    mesh = meshio.Mesh(points, [("vertex", [[0]]), ("line", [[0, 1]]), ("triangle", [[0, 1, 2]])])
    meshio.write(folder / "low.model", mesh)
    back = meshio.read(folder / "low.model")
    assert [block.type for block in back.cells] == ["vertex", "line", "triangle"]


def test_a_bad_model_file_raises_and_the_interpreter_lives_on(folder):
    path = write_model(folder, "bad.model", "$$$$$$\nNODE\n1\n2 2\n1\n1 1 2 pos\n1 0\n2 0 0   \n")
    with pytest.raises(quenmark.ModelError, match="Node row holds 1 of 2 values"):
        meshio.read(path)
