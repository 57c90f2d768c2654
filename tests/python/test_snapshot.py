"""quenmark.snapshot: quenmark-snapshot's picture pixel for pixel, of a
path and of a Model, one picture after another in one process."""

import numpy as np
import pytest

import quenmark
from conftest import EXAMPLE, generate, program, read_png, run, write_model

# Options as keyword arguments, and as quenmark-snapshot's command line. A
# grey picture follows every coloured one, so that nothing of one picture
# stays for the next.
CASES = [
    ("Default", {}, []),
    ("Coloured", {"color_by": "stress_xx", "colormap": "coolwarm"},
     ["--color-by", "stress_xx", "--colormap", "coolwarm"]),
    ("Turned", {"view": "iso", "azimuth": 30, "elevation": -20.5, "zoom": 1.5},
     ["--view", "iso", "--azimuth", "30", "--elevation", "-20.5", "--zoom", "1.5"]),
    ("ComponentInARange", {"size": (300, 200), "color_by": "displacement:2",
                           "range": (-1, 0.5), "view": "-y"},
     ["--size", "300x200", "--color-by", "displacement:2", "--range", "-1,0.5", "--view", "-y"]),
    ("WideFromTheSide", {"size": (500, 240), "view": "+x"}, ["--size", "500x240", "--view", "+x"]),
]


def program_picture(folder, model_path, arguments):
    out = folder / "program.png"
    run(program("quenmark-snapshot"), model_path, out, *arguments)
    return read_png(out.read_bytes())


@pytest.mark.parametrize("name,options,arguments", CASES, ids=[case[0] for case in CASES])
def test_the_picture_is_quenmark_snapshots(name, options, arguments, folder):
    expected = program_picture(folder, EXAMPLE, arguments)
    options = dict(options)
    size = options.pop("size", (400, 400))
    of_path = quenmark.snapshot(EXAMPLE, size, **options)
    assert of_path.shape == expected.shape and of_path.dtype == np.uint8
    assert np.array_equal(of_path, expected)
    of_model = quenmark.read(EXAMPLE).snapshot(size, **options)
    assert np.array_equal(of_model, expected)


def test_a_model_built_from_arrays_is_drawn_as_its_file(folder):
    grid = generate(folder, "HEX", 4, 3, 2)
    model = quenmark.read(grid)
    built = quenmark.Model.from_arrays(model.points, {"HEX": model.arrays[0].connectivity},
                                       {"disp": model.displacement.copy()}, displacement="disp")
    expected = program_picture(folder, grid, ["--view", "iso", "--color-by", "disp"])
    assert np.array_equal(built.snapshot(view="iso", color_by="disp"), expected)


def test_a_changed_model_is_drawn_as_changed(folder):
    model = quenmark.read(EXAMPLE)
    model.displacement[:] = 0
    model.write(folder / "rest.model")
    assert np.array_equal(model.snapshot(), program_picture(folder, folder / "rest.model", []))


def test_the_notebook_shows_the_picture():
    model = quenmark.read(EXAMPLE)
    assert np.array_equal(read_png(model._repr_png_()), model.snapshot())


@pytest.mark.parametrize("options,message", [
    ({"zoom": "x"}, "bad zoom 'x'"),
    ({"view": "up"}, "'up'"),
    ({"color_by": "nothing"}, "no node variable 'nothing'"),
    ({"range": (1, 2)}, "--range needs --color-by"),
    ({"no_such_option": 1}, "no-such-option"),
    ({"step": 1}, "--step 1: a model holds step 0 alone"),
    ({"step": "next"}, "--step"),
])
def test_bad_options_raise_the_programs_reason(options, message):
    with pytest.raises(ValueError, match=message):
        quenmark.snapshot(EXAMPLE, **options)


@pytest.mark.parametrize("option", ["help", "version", "timings", "steps"])
def test_options_that_are_no_picture_or_more_are_refused(option):
    with pytest.raises(TypeError):
        quenmark.snapshot(EXAMPLE, **{option: True})


@pytest.mark.parametrize("step", [0, "last"])
def test_the_one_step_of_a_model_is_its_picture(step):
    assert np.array_equal(quenmark.snapshot(EXAMPLE, step=step), quenmark.snapshot(EXAMPLE))


def test_a_model_the_viewer_cannot_draw_raises_and_the_next_picture_is_right(folder):
    # a view of a LINE array: the viewer ends when it asks for its edges
    lines = write_model(folder, "lines.model",
                        "$$$$$$\nNODE\n1\n2 4\n2\n1 1 2 pos\n2 2 2 disp\n1 0 0 0 0\n2 1 0 0 0\n"
                        "$$$$$$\nELEM_ARY_UNS\n1\nLINE\n1\n1 1 2 CORNER\n1 2\n1 1 2 \n"
                        "$$$$$$\nVIEW\n1\nlines\nVECTOR\n1\n1\n2\n")
    done = run(program("quenmark-snapshot"), lines, folder / "lines.png", check=False)
    assert done.returncode != 0
    errors = [line for line in done.stdout.decode("cp932").splitlines() if line.startswith("Error!-->")]
    with pytest.raises(quenmark.ModelError) as raised:
        quenmark.snapshot(lines)
    assert raised.value.line == errors[-1]
    assert np.array_equal(quenmark.snapshot(EXAMPLE), program_picture(folder, EXAMPLE, []))

    with pytest.raises(quenmark.ModelError, match="Node row holds"):
        quenmark.snapshot(write_model(folder, "bad.model",
                                      "$$$$$$\nNODE\n1\n2 2\n1\n1 1 2 pos\n1 0\n2 0 0   \n"))
