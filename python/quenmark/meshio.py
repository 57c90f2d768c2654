"""The Quenmark model file as a meshio format.

``import quenmark.meshio`` registers the format "quenmark" for ".model",
so that meshio.read("x.model") and meshio.write("x.model", mesh) work, and
with them every conversion meshio makes (``meshio convert`` included, in a
process that imported this module).

Reading gives the view's positions as the points, every element array as
a cell block (TRI, QUAD, TET, HEX, LINE and POINT as triangle, quad,
tetra, hexahedron, line and vertex) and every other node variable as point
data under its name: one component as an N array, k as N x k (a tensor as
N x 9, as meshio's VTU and Gmsh readers give it). Writing takes the cells of those six types (blocks of
one type become one element array; any other type is refused by name) and
the point data (N x 3 x 3 tensors as 9 components), names made one word; the view shows the block of the
highest dimension (then the most cells), displaced by the point data
"displacement" (or the one whose name is that in any case) when it has 3
components, or as many as the points. Cell data, field data and sets have no place in a model
file and are left out with a warning.
"""

import re
import warnings

import meshio
import numpy as np

import quenmark

__all__ = ["read", "write"]

_TO_MESHIO = {"TRI": "triangle", "QUAD": "quad", "TET": "tetra", "HEX": "hexahedron",
              "LINE": "line", "POINT": "vertex"}
_FROM_MESHIO = {cell_type: type_name for type_name, cell_type in _TO_MESHIO.items()}

_MAX_NAME = 255


def _point_data(values):
    values = np.ascontiguousarray(values)
    return values.reshape(-1) if values.shape[1] == 1 else values


def read(filename):
    """A meshio.Mesh of the model file at filename (quenmark.read's rules)."""
    model = quenmark.read(_path(filename, meshio.ReadError))
    position = model._name_of(model.view.position, "position")
    cells = [(_TO_MESHIO[array.type], array.connectivity.astype(np.int64))
             for array in model.arrays]
    point_data = {name: _point_data(values) for name, values in model.variables.items()
                  if name != position}
    return meshio.Mesh(np.ascontiguousarray(model.points), cells, point_data=point_data)


def _path(filename, error):
    if hasattr(filename, "read") or hasattr(filename, "write"):
        raise error("the quenmark format is read and written by file name, not through a buffer")
    return filename


def _one_word(name, taken):
    """name with its blanks made underscores, cut to the longest name a
    model file holds, and made unique among taken."""
    word = re.sub(r"\s", "_", str(name))[:_MAX_NAME] or "data"
    unique = word
    k = 2
    while unique in taken:
        suffix = f"_{k}"
        unique = word[:_MAX_NAME - len(suffix)] + suffix
        k += 1
    taken.add(unique)
    return unique


def _displacement_name(names, components, point_dimension):
    """The point data that displaces the mesh: "displacement", else the one
    name that is "displacement" in any case; None without one of 3
    components or of as many as the points have."""
    exact = [name for name in names if name == "displacement"]
    loose = [name for name in names if name.lower() == "displacement"]
    chosen = exact or (loose if len(loose) == 1 else [])
    if not chosen:
        return None
    return chosen[0] if components(chosen[0]) in (3, point_dimension) else None


def write(filename, mesh, label="Mesh written through meshio"):
    """Writes the meshio.Mesh mesh as a model file at filename."""
    path = _path(filename, meshio.WriteError)
    arrays = {}
    for block in mesh.cells:
        if block.type not in _FROM_MESHIO:
            raise meshio.WriteError(
                f"quenmark: cells of type '{block.type}' have no element array in a model file "
                "(vertex, line, triangle, quad, tetra and hexahedron have)")
        data = np.asarray(block.data)
        if len(data) == 0:
            continue
        type_name = _FROM_MESHIO[block.type]
        arrays.setdefault(type_name, []).append(data)
    arrays = {type_name: np.concatenate(blocks) for type_name, blocks in arrays.items()}

    left_out = [what for what, there in (("cell data", mesh.cell_data),
                                         ("field data", mesh.field_data),
                                         ("point sets", mesh.point_sets),
                                         ("cell sets", mesh.cell_sets)) if there]
    if left_out:
        warnings.warn(f"quenmark: a model file has no place for {', '.join(left_out)}; "
                      "left out", stacklevel=2)

    taken = {"position"}
    variables = {_one_word(name, taken): values for name, values in mesh.point_data.items()}
    displacement = _displacement_name(
        list(variables), lambda name: quenmark._table(variables[name]).shape[1],
        np.asarray(mesh.points).shape[1])
    if displacement is None and "displacement" in variables:
        # an unfit "displacement" stays data under another name
        variables[_one_word("displacement", taken)] = variables.pop("displacement")
    model = quenmark.Model.from_arrays(mesh.points, arrays, variables,
                                       displacement=displacement, label=label)
    model.write(path)


meshio.register_format("quenmark", [".model"], read, {"quenmark": write})
