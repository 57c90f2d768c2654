"""The Quenmark picture as ParaView renders it, held against a reference.

    pvbatch pv_picture.py PLUGIN MODEL OUT.png REFERENCE.png
    mpirun -np N pvbatch pv_picture.py PLUGIN MODEL OUT.png REFERENCE.png

Renders MODEL with QuenmarkPicture.Show at 400 x 400 into OUT.png, then
sorts the pixels of both pictures into the viewer's three colours
(background blue, face grey, edge black) and prints, for each colour, how
many pixels of that colour in one picture have none of it within 2 pixels in
the other:

    unmatched background A B
    unmatched face A B
    unmatched edge A B

A counts OUT.png's pixels, B the reference's. It also prints the pixel
count of each colour in both pictures ("count face A B") and how many pixels
differ between them by more than the rounding of a colour ("differing D of
P").

A PLUGIN of "-" loads none: ParaView has found it through PV_PLUGIN_PATH.
A MODEL written MODEL@MACRO is opened and made the active source of the
active view, which MACRO, the picture macro's file, then shows, run as the
GUI runs a macro.
"""

import runpy
import sys

import numpy
from paraview import simple
from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkIOImage import vtkPNGReader

plugin, model, out_png, reference_png = sys.argv[1:5]
SIZE = 400
RADIUS = 2
# the viewer's colours as 8-bit values, with the tolerance of rounding
COLOURS = {'background': (51, 178, 255), 'face': (204, 204, 204), 'edge': (0, 0, 0)}
TOLERANCE = 3

if plugin != '-':
    simple.LoadPlugin(plugin, remote=False, ns=globals())

model, _, macro = model.partition('@')
reader = simple.OpenDataFile(model)
view = simple.CreateView('RenderView')
view.ViewSize = [SIZE, SIZE]
if macro:
    simple.SetActiveSource(reader)
    simple.SetActiveView(view)
    runpy.run_path(macro, run_name='__main__')
else:
    import QuenmarkPicture  # embedded in the plugin
    QuenmarkPicture.Show(reader, view)
simple.SaveScreenshot(out_png, view, ImageResolution=[SIZE, SIZE])


def pixels(path):
    png = vtkPNGReader()
    png.SetFileName(path)
    png.Update()
    image = png.GetOutput()
    width, height, _ = image.GetDimensions()
    rgb = vtk_to_numpy(image.GetPointData().GetScalars()).reshape(height, width, -1)[:, :, :3]
    return rgb.astype(int)


def near(mask):
    """Where a pixel of mask lies within RADIUS (a square around each pixel)."""
    grown = numpy.zeros_like(mask)
    padded = numpy.pad(mask, RADIUS)
    height, width = mask.shape
    for dy in range(2 * RADIUS + 1):
        for dx in range(2 * RADIUS + 1):
            grown |= padded[dy:dy + height, dx:dx + width]
    return grown


ours = pixels(out_png)
theirs = pixels(reference_png)
if ours.shape != theirs.shape:
    print('sizes differ %s %s' % (ours.shape, theirs.shape))
    sys.exit(1)
differing = numpy.abs(ours - theirs).max(axis=2) > TOLERANCE
print('differing %d of %d' % (differing.sum(), differing.size))
for name, colour in COLOURS.items():
    a = (numpy.abs(ours - colour).max(axis=2) <= TOLERANCE)
    b = (numpy.abs(theirs - colour).max(axis=2) <= TOLERANCE)
    print('count %s %d %d' % (name, a.sum(), b.sum()))
    print('unmatched %s %d %d' % (name, (a & ~near(b)).sum(), (b & ~near(a)).sum()))
sys.stdout.flush()
