// The scene as a value: the drawn layers of a model's element arrays, built
// once by AssembleScene and then handed to drawing (scene/render.h),
// colouring (scene/colouring.h) and --info (scene/model_info.h). What one
// window or picture keeps between its frames is a Frame (scene/frame.h), so
// that one scene can be drawn in several.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "draw/colour_bar.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"
#include "scene/view_state.h"

// What a scene is built from: the model's node array, the element arrays
// to draw (each gets layers of its own), and the node variables of the
// positions and of the displacement (the view block's). The model must
// outlive the scene.
struct SceneSource {
    const field::CNodeAry* nodes = nullptr;
    std::vector<const field::CElemAry*> arrays;
    std::int32_t posVarId = 0;
    std::int32_t dispVarId = 0;
};

// The layers of one element array, drawn in this order: its outer surface
// displaced, filled; its edges displaced; its edges at rest.
struct ArrayLayers {
    const field::CElemAry* elems = nullptr;  // what they were built from
    std::unique_ptr<CDrawerFace> surface;
    std::unique_ptr<CDrawerEdge> displacedEdges;
    std::unique_ptr<CDrawerEdge> restEdges;
};

// Lighter stand-ins for one array's layers, for the pictures drawn while
// the camera moves. For a TET or HEX array: the outer faces with a vertex
// only for the nodes they use (a compact copy of the surface, coloured as
// it is) and the edges of the outer faces, displaced and at rest. For other
// types all three stay empty: their edges all lie on the surface, and the
// lighter picture is the surface alone (the full surface as it is).
struct LightLayers {
    std::unique_ptr<CDrawerFace> surface;
    std::unique_ptr<CDrawerEdge> displacedEdges;
    std::unique_ptr<CDrawerEdge> restEdges;
};

class Scene {
public:
    SceneSource source;
    // One entry per array of the source, in its order.
    std::vector<ArrayLayers> arrays;
    // Empty until BuildLightLayers; then one entry per array.
    std::vector<LightLayers> light;
    // What the colour bar shows while the surfaces are coloured; empty for
    // the grey surfaces (scene/colouring.h sets it).
    std::optional<ColourBarSpec> bar;
    // The model point every layer's coordinates are measured from (see
    // ArrayOrigin): (0, 0, 0) unless the scene lies far from the model's
    // origin.
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    // The corners of the box AssembleScene was given to fit besides the
    // layers, as a drawer that draws nothing; null without one.
    std::unique_ptr<CDrawer> fitBox;

    bool IsColoured() const { return bar.has_value(); }
    bool HasLight() const { return !light.empty(); }
    // Every layer that has been built, in drawing order: for each array its
    // surface, displaced edges and rest edges.
    std::vector<const CDrawer*> Layers() const;
    // The layers and the fit box: what a fit takes in.
    std::vector<const CDrawer*> FitLayers() const;
    // The vertices of the edge layers of every array, displaced and at rest.
    std::uint64_t LineVertexCount() const;
};

// Builds the layers of every array of source (for each, one edge list for
// both edge layers) and fits view to them in the frame of its camera (see
// FitView). Nodes whose position or displacement is not finite are left
// out of the layers and the fit, with one line on standard error that
// counts them. A scene far from the model's origin (ArrayOrigin of the
// fit) then has its layers measured from its centre, and the scene's and
// the view's origin say so. With fitBox (a box in model coordinates: lower
// x, y, z, then upper), the fit takes that box in too, now and whenever
// the view is fitted to the scene again: the box around every step of a
// result, so that the picture stands still while they go by.
Scene AssembleScene(const SceneSource& source, CViewState& view,
                    const std::array<double, 6>* fitBox = nullptr);

// The point a fitted view's drawers are measured from: along each axis on
// which the centre lies farther from the model's origin than 1024 times
// the largest of the view's sizes, the centre; along the others, 0.
std::array<double, 3> ArrayOrigin(const CViewState& view);

// Builds the scene's LightLayers (once: a scene that has them keeps them),
// measured from the scene's origin.
void BuildLightLayers(Scene& scene);

// Writes aspect 1, the centre and sizes of the box around every drawer that
// has vertices, measured along the rows of the camera's rotation (the
// model's axes while it is not turned), its radius, and halfHeight 0.75
// times the larger of the sizes across and up (1 where that is 0 or not
// finite, so a point still gets a projection). The camera is left as it is.
void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view);
void FitView(const std::vector<const CDrawer*>& drawers, CViewState& view);
// The same over the scene's layers; the view's origin becomes the scene's.
void FitView(const Scene& scene, CViewState& view);
