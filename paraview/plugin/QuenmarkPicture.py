"""The Quenmark picture in ParaView.

Shows a source read by the Quenmark model reader the way the Quenmark viewer
shows the model: the outer surface of the displaced mesh filled light grey,
every edge of the displaced mesh and every edge of the mesh at rest in black,
on light blue, looking down the z axis in an orthographic view that is
centred on the box around all three layers, with a visible height of one and
a half times the larger of the box's x and y extents.

As a macro (Macros > Import new macro..., then run it), it shows the active
source in the active view. From pvpython or pvbatch:

    import QuenmarkPicture
    layers = QuenmarkPicture.Show(reader, view)

Show returns the layers of Layers (the displaced mesh, its surface, its
edges, the edges at rest) and the fitted centre and parallel scale.

Where a line lies on a face, the viewer draws it in front: its faces are
pushed back in depth (glPolygonOffset 1.1, 4), its lines are not. Show sets
ParaView's coincident-topology offsets (Settings > Render View) to the same,
for every picture drawn from then on. ParaView saves its settings when it
ends: Show leaves the user's own values among those it saves, and Restore()
puts them back in place of the picture's.
"""

import math

from paraview import servermanager, simple

BACKGROUND = (0.2, 0.7, 1.0)
FACE_COLOUR = (0.8, 0.8, 0.8)
EDGE_COLOUR = (0.0, 0.0, 0.0)

# vtkDataSetAttributes::VECTORS
_VECTORS = 1

# The viewer's offsets of faces and lines that coincide: faces pushed back,
# lines left where they are.
_SETTINGS = 'RenderViewSettings'
_OFFSETS = {
    'ResolveCoincidentTopology': 'Offset faces relative to lines and points',
    'PolygonOffsetParameters': [1.1, 4.0],
    'LineOffsetParameters': [0.0, 0.0],
}
# The user's values while the picture's are set, else None.
_users_offsets = None


def _setting_key(name):
    return '.settings.%s.%s' % (_SETTINGS, name)


def _keep_among_saved_settings(offsets):
    """Writes offsets where ParaView keeps the settings it saves, so that the
    picture's values, set on the settings proxy, are not saved."""
    saved = servermanager.vtkSMSettings.GetInstance()
    settings = simple.GetSettingsProxy(_SETTINGS)
    for name, value in offsets.items():
        key = _setting_key(name)
        if isinstance(value, list):
            for index, component in enumerate(value):
                saved.SetSetting(key, index, float(component))
        else:
            # an enumeration is kept as its number
            saved.SetSetting(key, int(settings.GetProperty(name).ConvertValue(value)))


def SetOffsets():
    """Sets the viewer's offsets of coincident faces and lines for every
    picture drawn from then on; the user's own stay among the saved settings."""
    global _users_offsets
    settings = simple.GetSettingsProxy(_SETTINGS)
    if _users_offsets is None:
        # an enumeration's text, a vector's values
        _users_offsets = {name: settings.GetPropertyValue(name).GetData() for name in _OFFSETS}
    for name, value in _OFFSETS.items():
        setattr(settings, name, value)
    _keep_among_saved_settings(_users_offsets)


def Restore():
    """Puts the user's offsets of coincident faces and lines back."""
    global _users_offsets
    if _users_offsets is None:
        return
    settings = simple.GetSettingsProxy(_SETTINGS)
    for name, value in _users_offsets.items():
        setattr(settings, name, value)
    _users_offsets = None


def DisplacementName(source):
    """The name of the source's active point vectors: the displacement."""
    info = source.GetDataInformation().DataInformation.GetPointDataInformation()
    array = info.GetAttributeInformation(_VECTORS)
    return array.GetName() if array is not None else None


def _flat(representation, colour):
    """One colour, unlit, as the viewer draws without lighting."""
    representation.ColorArrayName = ['POINTS', '']
    representation.AmbientColor = list(colour)
    representation.DiffuseColor = list(colour)
    representation.Ambient = 1.0
    representation.Diffuse = 0.0
    representation.Specular = 0.0
    representation.LineWidth = 1.0
    representation.SetRepresentationType('Surface')


def _union(boxes):
    lower = [math.inf] * 3
    upper = [-math.inf] * 3
    for box in boxes:
        if box[0] > box[1]:  # an empty layer has no box
            continue
        for axis in range(3):
            lower[axis] = min(lower[axis], box[2 * axis])
            upper[axis] = max(upper[axis], box[2 * axis + 1])
    if lower[0] > upper[0]:
        return [0.0] * 3, [0.0] * 3
    return lower, upper


def Fit(boxes):
    """Centre and half height of the view, fitted as the viewer fits it."""
    lower, upper = _union(boxes)
    centre = [(lower[a] + upper[a]) * 0.5 for a in range(3)]
    size_x = upper[0] - lower[0]
    size_y = upper[1] - lower[1]
    # The quotient decides, as in the viewer: size_y 0 gives +inf and so
    # size_x; both 0 give no number and so size_y.
    if size_y == 0.0:
        base = size_x if size_x > 0.0 else size_y
    else:
        base = size_x if size_x / size_y >= 1.0 else size_y
    half_height = 0.75 * base
    # a scene without x and y extent still gets a region to show it in
    if not (half_height > 0.0) or not math.isfinite(half_height):
        half_height = 1.0
    return centre, half_height


def Layers(source):
    """The filters of the picture: the displaced mesh, its outer surface and
    its edges, and the edges of the mesh at rest. The surface of a volume
    mesh is its outer boundary; the edges are every edge of the mesh, those
    inside a volume too (the depth test hides them behind the surface)."""
    source.UpdatePipeline()
    displacement = DisplacementName(source)
    if displacement:
        displaced = simple.WarpByVector(Input=source)
        displaced.Vectors = ['POINTS', displacement]
        displaced.ScaleFactor = 1.0
    else:
        displaced = source
    return {
        'displaced': displaced,
        'surface': simple.ExtractSurface(Input=displaced),
        'displaced_edges': simple.ExtractEdges(Input=displaced),
        'rest_edges': simple.ExtractEdges(Input=source),
    }


def Show(source=None, view=None):
    """Builds the three layers of source in view and fits the view."""
    source = source or simple.GetActiveSource()
    view = view or simple.GetActiveViewOrCreate('RenderView')
    layers = Layers(source)
    displaced = layers['displaced']
    surface = layers['surface']
    displaced_edges = layers['displaced_edges']
    rest_edges = layers['rest_edges']

    simple.Hide(source, view)
    if displaced is not source:
        simple.Hide(displaced, view)
    _flat(simple.Show(surface, view), FACE_COLOUR)
    _flat(simple.Show(displaced_edges, view), EDGE_COLOUR)
    _flat(simple.Show(rest_edges, view), EDGE_COLOUR)

    for layer in (surface, displaced_edges, rest_edges):
        layer.UpdatePipeline()
    # The displaced layer's box holds every node, used or not, as the
    # viewer's face layer does.
    boxes = [displaced.GetDataInformation().GetBounds(),
             displaced_edges.GetDataInformation().GetBounds(),
             rest_edges.GetDataInformation().GetBounds()]
    centre, half_height = Fit(boxes)

    # The first render of a view resets its camera: it comes before the fit.
    simple.Render(view)
    view.OrientationAxesVisibility = 0
    # Plain lines and edges, as the viewer rasterises them: no smoothing,
    # and lines on faces in front of them.
    SetOffsets()
    view.UseFXAA = 0
    view.MultiSamples = 0
    if hasattr(view, 'UseColorPaletteForBackground'):
        view.UseColorPaletteForBackground = 0
    view.Background = list(BACKGROUND)
    view.CameraParallelProjection = 1
    view.CameraFocalPoint = centre
    view.CameraPosition = [centre[0], centre[1], centre[2] + max(1.0, 4.0 * half_height)]
    view.CameraViewUp = [0.0, 1.0, 0.0]
    view.CameraParallelScale = half_height
    simple.Render(view)
    layers['centre'] = centre
    layers['half_height'] = half_height
    return layers


if __name__ == '__main__':
    Show()
