"""Quenmark model files from Python.

Read a model file into NumPy arrays, write one from a solver's arrays, and
draw the picture that quenmark-snapshot draws::

    import quenmark
    model = quenmark.read("beam.model")
    model.points                       # N x 3 float64, the view's positions
    model.variables["stress_xx"]       # N x 1 float64
    model.variables["stress_xx"] *= 2  # the arrays may be changed in place
    quenmark.write("beam2.model", model)
    picture = quenmark.snapshot(model, view="iso")   # H x W x 3 uint8

Files are read by the model library's own readers, as the viewer reads
them; a file the viewer refuses raises ModelError with the viewer's
"Error!-->" line. ``import quenmark.meshio`` registers the format with
meshio.
"""

import errno
import operator
import os
import re
import stat
import struct
import zlib
from dataclasses import dataclass

import numpy as np

from . import _quenmark

__all__ = ["ElementArray", "Model", "ModelError", "View", "read", "snapshot", "write"]
__version__ = _quenmark.version

#: The element types of a model file and the nodes of each.
NODES_PER_ELEMENT = {"POINT": 1, "LINE": 2, "TRI": 3, "QUAD": 4, "TET": 4, "HEX": 8}

# The types the viewer draws, by dimension.
_SHOWN_DIMENSION = {"TRI": 2, "QUAD": 2, "TET": 3, "HEX": 3}
_TYPE_CODE = {name: code for code, name in enumerate(NODES_PER_ELEMENT)}

_DEFAULT_LABEL = "Quenmark model"
_KINDS = ("SCALAR", "VECTOR")


class ModelError(ValueError):
    """A model file that the viewer refuses.

    ``line`` is the "Error!-->" line the programs print for it, or None for
    the ends where they print none (a view block that names a node variable
    the node block lacks), in which case the message says what is missing;
    ``lineno`` is the file line that the line names, or None; ``path`` is
    the file; ``transcript`` what the library wrote until then (bytes, its
    node array lines in code page 932).
    """

    def __init__(self, message, *, line=None, lineno=None, path=None, transcript=b""):
        super().__init__(message)
        self.line = line
        self.lineno = lineno
        self.path = path
        self.transcript = transcript


@dataclass
class ElementArray:
    """One element array: its id in the model, its type ("POINT", "LINE",
    "TRI", "QUAD", "TET" or "HEX") and its elements x nodes table of
    zero-based node numbers."""

    id: int
    type: str
    connectivity: np.ndarray


@dataclass
class View:
    """What the view block shows: the element array's id, and the ids of the
    node variables that give the positions and the displacement."""

    array: int
    position: int
    displacement: int


def _text(raw):
    return raw.decode("utf-8", "surrogateescape")


def _raw(text):
    return text.encode("utf-8", "surrogateescape")


def _str(value, what):
    if not isinstance(value, str):
        raise TypeError(f"{what} is a str, not {type(value).__name__}")
    return value


def _id(value, what):
    """An id as an integer; one beyond any the library takes becomes -1,
    which it refuses as it refuses any other id it does not hold."""
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"{what}: an id is an integer, not {type(value).__name__}") from None
    return value if -2**63 <= value < 2**63 else -1


def _table(values):
    """values as a nodes x components table: one component for a 1-D array,
    the trailing axes flattened for more (a 3 x 3 tensor gives 9)."""
    values = np.asarray(values)
    if values.ndim == 1:
        return values.reshape(-1, 1)
    if values.ndim > 2:
        return values.reshape(values.shape[0], -1)
    return values


def _shown_array(arrays):
    """The array the view shows: of the highest dimension, then the most
    elements, then the lowest type code; None without a TRI, QUAD, TET or
    HEX array."""
    best = None
    for array in arrays:
        if array.type not in _SHOWN_DIMENSION:
            continue
        key = (_SHOWN_DIMENSION[array.type], len(array.connectivity), -_TYPE_CODE[array.type])
        if best is None or key > best[0]:
            best = (key, array)
    return None if best is None else best[1]


class Model:
    """A model: node variables, element arrays and the view.

    ``variables`` maps each node variable's name to its nodes x components
    float64 array, in the node block's order, and ``variable_ids`` each name
    to its id (a variable added without one gets the lowest free id when
    the model is written). ``arrays`` lists the ElementArray objects,
    ``view`` is the View, ``label`` the view block's label line and
    ``kind`` its kind ("SCALAR" or "VECTOR"). ``points`` and
    ``displacement`` are the variables the view names.

    Arrays read from a file look into the model the library read, without a
    copy, and may be changed in place or replaced.
    """

    def __init__(self, variables, arrays, view, *, variable_ids=None, label=_DEFAULT_LABEL,
                 kind="VECTOR"):
        self.variables = dict(variables)
        self.variable_ids = dict(variable_ids or {})
        self.arrays = list(arrays)
        self.view = view
        self.label = label
        self.kind = kind

    @classmethod
    def from_arrays(cls, points, arrays, variables=None, displacement=None, *,
                    label=_DEFAULT_LABEL):
        """A model of the points (N x 2 or N x 3), the element arrays and the
        node variables (a dict from name to an array of N rows).

        ``arrays`` is a dict from type name ("TRI", "QUAD", "TET", "HEX",
        "LINE", "POINT") to a table of zero-based node numbers, or a list of
        (type, table) pairs; they get the ids 1, 2, ... in order, and the
        view shows the one of the highest dimension (then the most
        elements). The points become the variable "position" (id 1). The
        displacement is an array of N rows (the variable "displacement"),
        or the name of one of the variables; by default the variable named
        "displacement" if there is one, else zero. The other variables
        follow under the next ids. Nothing is checked until the model is
        written or drawn.
        """
        variables = dict(variables or {})
        if "position" in variables:
            raise ValueError("'position' is the name the points take; give the variable another")
        points = np.asarray(points)
        if isinstance(displacement, str):
            if displacement not in variables:
                raise ValueError(f"the displacement '{displacement}' is not among the variables")
            shown_displacement = displacement
        elif displacement is None and "displacement" in variables:
            shown_displacement = "displacement"
        else:
            if "displacement" in variables:
                raise ValueError("a displacement is given and a variable is named 'displacement'")
            if displacement is None:
                displacement = np.zeros(points.shape, dtype=np.float64)
            variables = {"displacement": displacement, **variables}
            shown_displacement = "displacement"
        ordered = {"position": points, **variables}
        ids = {name: k + 1 for k, name in enumerate(ordered)}

        pairs = arrays.items() if isinstance(arrays, dict) else arrays
        element_arrays = []
        for k, pair in enumerate(pairs):
            if isinstance(pair, ElementArray):
                type_name, connectivity = pair.type, pair.connectivity
            else:
                type_name, connectivity = pair
            element_arrays.append(ElementArray(k + 1, type_name, np.asarray(connectivity)))
        shown = _shown_array(element_arrays)
        if shown is None:
            raise ValueError("the model has no TRI, QUAD, TET or HEX array for the view to show")
        view = View(shown.id, ids["position"], ids[shown_displacement])
        return cls(ordered, element_arrays, view, variable_ids=ids, label=label)

    def _name_of(self, var_id, what):
        for name, value in self.variable_ids.items():
            if value == var_id and name in self.variables:
                return name
        raise KeyError(f"the view's {what} variable {var_id} is not among the variables")

    @property
    def points(self):
        """The node positions: the variable the view names as its position."""
        return self.variables[self._name_of(self.view.position, "position")]

    @points.setter
    def points(self, values):
        self.variables[self._name_of(self.view.position, "position")] = values

    @property
    def displacement(self):
        """The variable the view names as its displacement."""
        return self.variables[self._name_of(self.view.displacement, "displacement")]

    @displacement.setter
    def displacement(self, values):
        self.variables[self._name_of(self.view.displacement, "displacement")] = values

    def _ids(self):
        """Every variable's id: its own, or the lowest free one."""
        taken = {self.variable_ids[name] for name in self.variables if name in self.variable_ids}
        ids = {}
        free = 1
        for name in self.variables:
            if name in self.variable_ids:
                ids[name] = self.variable_ids[name]
                continue
            while free in taken:
                free += 1
            ids[name] = free
            taken.add(free)
        return ids

    def _handle(self):
        """The model in the library, checked as a model file is."""
        ids = self._ids()
        variables = [(_id(ids[name], f"node variable {name!r}"), _raw(_str(name, "a name")),
                      _table(values)) for name, values in self.variables.items()]
        arrays = [(_id(array.id, "an element array"), _str(array.type, "an element type"),
                   np.asarray(array.connectivity)) for array in self.arrays]
        if self.kind not in _KINDS:
            raise ValueError(f"the kind is 'SCALAR' or 'VECTOR', not {self.kind!r}")
        view = tuple(_id(var_id, "the view") for var_id in
                     (self.view.array, self.view.position, self.view.displacement))
        return _quenmark.build(variables, arrays, view, _raw(_str(self.label, "the label")),
                               _KINDS.index(self.kind))

    def write(self, path):
        """Writes the model as a model file at path (see quenmark.write)."""
        write(path, self)

    def snapshot(self, size=(400, 400), **options):
        """The model's picture (see quenmark.snapshot)."""
        return snapshot(self, size, **options)

    def _repr_png_(self):
        return _png(self.snapshot())

    def __repr__(self):
        variables = ", ".join(f"{name} ({_table(values).shape[1]})"
                              for name, values in self.variables.items())
        arrays = ", ".join(f"{array.id}: {array.type} {len(array.connectivity)}"
                           for array in self.arrays)
        nodes = len(self.points) if self.variables else 0
        return f"<quenmark.Model: {nodes} nodes; variables {variables}; arrays {arrays}>"

    @classmethod
    def _from_content(cls, content):
        variables = {}
        ids = {}
        for var_id, raw_name, values in content["variables"]:
            name = _text(raw_name)
            if name in variables:
                # a name the file gives twice: the later one under its id
                name = f"{name}#{var_id}"
            variables[name] = values
            ids[name] = var_id
        arrays = [ElementArray(array_id, type_name, table)
                  for array_id, type_name, table in content["arrays"]]
        view = View(*content["view"])
        kind = _KINDS[content["kind"]] if content["kind"] in (0, 1) else "SCALAR"
        return cls(variables, arrays, view, variable_ids=ids, label=_text(content["label"]),
                   kind=kind)


def _readable(path):
    """Raises what open() raises for a path that cannot be read, and refuses
    what is not a regular file (a FIFO would make the reader wait)."""
    mode = os.stat(path).st_mode
    if stat.S_ISDIR(mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
    if not stat.S_ISREG(mode):
        raise OSError(errno.EINVAL, "not a regular file", path)
    with open(path, "rb"):
        pass


def _model_error(result, path, transcript):
    line = _text(result["error"]) or None
    message = line or result["sentence"] or "the model file cannot be shown"
    found = re.search(r"\(line (\d+)\)$", line or "")
    return ModelError(message, line=line, lineno=int(found.group(1)) if found else None,
                      path=path, transcript=transcript)


def read(path, transcript=False):
    """Reads the model file at path into a Model, as the viewer reads it.

    A file the viewer refuses raises ModelError; a path that cannot be
    opened raises OSError. The GIL is released while the file is read, so
    several threads can read at once. The lines the library writes (its
    node array's in code page 932, the view block's kind) are kept, not
    printed: with transcript=True the result is (model, transcript), the
    transcript as bytes (``.decode("cp932")`` shows them).
    """
    path = os.fspath(path)
    _readable(path)
    result = _quenmark.read(os.fsencode(path))
    lines = result["transcript"]
    if "error" in result:
        raise _model_error(result, path, lines)
    model = Model._from_content(result)
    return (model, lines) if transcript else model


def write(path, model):
    """Writes model as a model file at path.

    The file is written beside the target and renamed over it once whole,
    so that path holds the new file or what it held before. A model that no
    model file can carry, or that the viewer would refuse, raises ValueError
    before anything is written; a file that cannot be written, OSError.
    """
    path = os.fspath(path)
    if path in ("-", b"-"):
        path = os.path.join(os.curdir if isinstance(path, str) else os.curdir.encode(), path)
    handle = model._handle()
    written, error, reason = _quenmark.write(handle, os.fsencode(path))
    if not written:
        raise OSError(error or errno.EIO, reason, path)


def _snapshot_arguments(size, options):
    width, height = (int(side) for side in size)
    arguments = [f"--size={width}x{height}"]
    for key, value in options.items():
        if key in ("help", "version", "timings", "size", "steps"):
            # no picture, or more than one
            raise TypeError(f"snapshot() takes no option {key!r}")
        if value is None or value is False:
            continue
        option = "--" + key.replace("_", "-")
        if value is True:
            arguments.append(option)
        elif isinstance(value, (tuple, list)):
            arguments.append(option + "=" + ",".join(str(item) for item in value))
        else:
            arguments.append(f"{option}={value}")
    return arguments


def snapshot(model_or_path, size=(400, 400), **options):
    """The picture quenmark-snapshot draws, as a height x width x 3 uint8 array.

    model_or_path is a Model or the path of a model file; size is (width,
    height). The options are quenmark-snapshot's, by name: view ("+x" ...
    "iso"), azimuth, elevation, zoom, color_by, range ((min, max)),
    colormap, and the others it has (``color_by="stress:2"`` for
    ``--color-by stress:2``, True for an option without a value). A bad
    option raises ValueError with quenmark-snapshot's reason.
    """
    arguments = _snapshot_arguments(size, options)
    if isinstance(model_or_path, Model):
        handle = model_or_path._handle()
    else:
        path = os.fspath(model_or_path)
        _readable(path)
        result = _quenmark.read(os.fsencode(path), handle_only=True)
        if "error" in result:
            raise _model_error(result, path, result["transcript"])
        handle = result["model"]
    picture = _quenmark.snapshot(handle, arguments)
    if isinstance(picture, dict):
        raise _model_error({"sentence": "", **picture}, None, b"")
    return picture


def _png(pixels):
    """An RGB picture as the bytes of a PNG file."""
    height, width, _ = pixels.shape
    rows = np.concatenate([np.zeros((height, 1), np.uint8), pixels.reshape(height, width * 3)],
                          axis=1)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows.tobytes(), 6)) + chunk(b"IEND", b""))
