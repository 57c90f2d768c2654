// What one window or picture keeps between its frames, beside the Scene it
// draws: two windows of one scene each have a Frame of their own.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "draw/colour_bar.h"
#include "draw/edge_modes.h"
#include "draw/step_label.h"
#include "scene/view_state.h"

// The layers a picture shows, of every array of the scene: the surface
// (lit or flat), and the edges of each shape by their mode (None: hidden).
struct Shown {
    bool surface = true;
    EdgeMode displacedEdges = EdgeMode::Mesh;
    EdgeMode restEdges = EdgeMode::Mesh;
    bool lit = false;
};

// The units of the filled-polygon offset on a 24-bit depth buffer (and
// shallower ones): PolygonOffsetUnits of scene/render.h.
inline constexpr float kOffsetUnits = 4.0f;

// A probed point marked in the picture: the point (model coordinates as
// drawn) and its label.
struct ProbeMarkSpec {
    std::array<double, 3> point{0.0, 0.0, 0.0};
    std::string label;
};

class Frame {
public:
    // The fit, the camera and the window's aspect.
    CViewState view;
    Shown shown;
    // The units of the filled-polygon offset for the depth buffer drawn
    // into; Reshape asks the current context.
    float offsetUnits = kOffsetUnits;
    // The colour bar as Reshape last laid it out for the window's size;
    // empty while the scene is grey.
    std::optional<CColourBar> bar;
    // The step of a result the picture names in its upper left corner
    // ("step 1 of 3, time 0.5"; empty: none, as for a model file or a
    // result of one step), and the label as Reshape laid it out.
    std::string stepLabel;
    std::optional<CStepLabel> label;
    // The picture's size as Reshape last had it.
    int width = 0;
    int height = 0;
    // The probed point, marked over the picture while it is set.
    std::optional<ProbeMarkSpec> probe;
};
