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
#include "draw/edge_modes.h"
#include "model/elem_ary.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"
#include "scene/clip.h"
#include "scene/frame.h"
#include "scene/section.h"
#include "scene/view_state.h"
#include "topology/elem_table.h"

// What a scene is built from: the model's node array, the element arrays
// to draw (each gets edge layers of its own, and its faces a set in the
// one surface), the node variables of the positions and of the
// displacement (the view block's), and the factor the displacement is
// drawn at. The model must outlive the scene.
struct SceneSource {
    const field::CNodeAry* nodes = nullptr;
    std::vector<const field::CElemAry*> arrays;
    std::int32_t posVarId = 0;
    std::int32_t dispVarId = 0;
    double warp = 1.0;
    // The view block's array, whose elements an element colouring's values
    // belong to (null: the first of arrays).
    const field::CElemAry* viewArray = nullptr;
};

// The edge layers of one element array, displaced and at rest, one of
// each mode but none, each built the first time a frame shows it and then
// kept (the displaced ones until the warp changes).
struct ArrayLayers {
    const field::CElemAry* elems = nullptr;  // what they were built from
    std::array<std::unique_ptr<CDrawerEdge>, 3> displaced;
    std::array<std::unique_ptr<CDrawerEdge>, 3> rest;
    // The lighter picture's stand-ins for the surface edges of a TET or HEX
    // array (drawn in place of its mesh and surface modes while the camera
    // moves): the same lines, those that continue one another joined
    // (SimplifyChains); built by PrepareLayers for SceneDetail::Light.
    std::unique_ptr<CDrawerEdge> lightDisplaced;
    std::unique_ptr<CDrawerEdge> lightRest;
    // The nodes on the array's edges (those of the mesh mode), ascending:
    // what the fit measures where the mesh layers are not built. Empty
    // until needed.
    std::vector<std::uint32_t> edgeNodes;
    bool hasEdgeNodes = false;
    // The array's outer faces where they are known already (a clip's, from
    // its clipper), which the surface and feature modes are then found
    // from; nullptr: made when needed.
    const field::topology::OwnedElemTable* outerFaces = nullptr;

    // The layer of mode, or nullptr for None and for one not built.
    const CDrawerEdge* Displaced(EdgeMode mode) const;
    const CDrawerEdge* Rest(EdgeMode mode) const;
};

// The full layers, or while the camera moves their lighter stand-ins.
enum class SceneDetail { Full, Light };

// What is cut out of the arrays and through them.
struct CutRequest {
    // The elements whose centroid lies on the side the clip does not keep
    // are taken away: the rest is drawn with its own surface and edges.
    std::optional<Clip> clip;
    // The section of the volume arrays (of the elements the clip keeps),
    // drawn under the surfaces made half-transparent, with its outline.
    std::optional<Plane> slice;
    // The section and its outline alone: no surfaces and no edges.
    bool sliceOnly = false;

    bool Cuts() const { return clip || slice; }
    friend bool operator==(const CutRequest&, const CutRequest&) = default;
};

class Scene;

// The layers a cut gives a scene (scene/cut.h makes them).
struct CutLayers {
    CutLayers();
    CutLayers(const CutLayers&) = delete;
    CutLayers& operator=(const CutLayers&) = delete;
    ~CutLayers();

    // Under a clip, for every array of the scene: its clipper (the kept
    // elements and their outer faces) and the kept elements as an array of
    // their own; and the scene of those arrays, drawn in place of the
    // scene's own layers: its surface the clippers' outer faces on the
    // vertices of the scene's surface that they use, its edge layers and
    // lighter stand-ins built as the scene's are, never fitted, measured
    // from the scene's origin. Empty without a clip.
    std::vector<std::unique_ptr<CClipper>> clippers;
    std::vector<std::unique_ptr<field::CElemAry_UNS>> kept;
    std::unique_ptr<Scene> clipped;
    // The faces of the clipped scene's surface by their nodes, a set for
    // every array with faces, in the surface's order.
    std::vector<FaceSet> clippedFaces;
    // Under a slice, for every array, its section (of the kept elements
    // under a clip); the polygons of all of them as triangles on a vertex
    // for every corner, a face set each, coloured as the surface is, and
    // lit where the frame is (built when first shown); the outline where
    // the plane crosses the drawn outer faces (for a surface array, its
    // section). Empty without a slice.
    std::vector<Section> sections;
    // For every array, the polygon of each of its triangles in sectionFaces.
    std::vector<std::vector<std::uint32_t>> sectionTriangles;
    std::unique_ptr<CDrawerFace> sectionFaces;
    std::unique_ptr<CDrawerFace> litSectionFaces;
    std::unique_ptr<CDrawerEdge> outline;
};

class Scene {
public:
    SceneSource source;
    // The outer faces of every array (a face set each, in the source's
    // order) on a vertex for every node of the model, displaced.
    std::unique_ptr<CDrawerFace> surface;
    // The same lit by a light at the eye (LitCopy); built when first shown.
    std::unique_ptr<CDrawerFace> litSurface;
    // One entry per array of the source, in its order.
    std::vector<ArrayLayers> arrays;
    // The lighter surfaces drawn while the camera moves, flat and lit: the
    // outer faces on a vertex only for the nodes they use (a compact copy,
    // coloured as the surface is), the closed surfaces of volume arrays
    // without their back faces (CullClosedSets); empty until PrepareLayers
    // builds them for SceneDetail::Light, and where the scene has no volume
    // array (the surface itself is as light).
    std::unique_ptr<CDrawerFace> compactSurface;
    std::unique_ptr<CDrawerFace> compactLitSurface;
    // How far the lighter picture's joined lines may stray from the edges,
    // in model units: a ten-thousandth of the surface's largest side (0
    // until the first lines are joined).
    double lightTolerance = 0.0;
    bool hasLight = false;  // PrepareLayers has made the light picture ready
    // What the colour bar shows while the surfaces are coloured; empty for
    // the grey surfaces (scene/colouring.h sets it), and what the
    // surfaces were coloured by, for surfaces built again: a value per node,
    // or for a flat colouring one per face of the set colourFlatSet.
    std::optional<ColourBarSpec> bar;
    std::vector<double> colourValues;
    bool colourFlat = false;
    std::size_t colourFlatSet = 0;
    // For a flat colouring, the value of every element of the view block's
    // array, for faces cut out of it later.
    std::vector<double> colourElements;
    // The model point every layer's coordinates are measured from (see
    // ArrayOrigin): (0, 0, 0) unless the scene lies far from the model's
    // origin.
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    // The layers' coordinates (and origin, and the fit of a view to them)
    // are the model's times 2^scaleExponent: 0 but for a scene too large or
    // too small for single-precision vertices (ScaleExponentFor), which is
    // drawn at a size near 1.
    int scaleExponent = 0;
    // The corners of the box AssembleScene was given to fit besides the
    // layers, as a drawer that draws nothing; null without one.
    std::unique_ptr<CDrawer> fitBox;
    // What the cut layers were made for (ApplyCut), and the layers while
    // something is cut.
    CutRequest cut;
    std::unique_ptr<CutLayers> cuts;

    bool IsColoured() const { return bar.has_value(); }
    bool IsCut() const { return cuts != nullptr; }
    // Every surface the scene has built: flat, lit, lighter.
    std::vector<CDrawerFace*> Surfaces();
    // The face set of array k in the surface (its nodes' numbers are the
    // surface's vertex numbers); nullptr for an array without faces.
    const FaceSet* FacesOf(std::size_t k) const;
    bool HasLight() const { return hasLight; }
    // The surface a frame draws: lit or flat, and while the camera moves its
    // lighter copy where there is one.
    const CDrawerFace* Surface(bool lit) const { return lit ? litSurface.get() : surface.get(); }
    const CDrawerFace* Surface(bool lit, SceneDetail detail) const;
    // The mesh-mode layers, in drawing order: the surface, then for each
    // array its displaced and its rest edges (those that are built).
    std::vector<const CDrawer*> Layers() const;
    // The vertices of the edge layers of every array that frame shows,
    // displaced and at rest.
    std::uint64_t LineVertexCount(const Shown& shown) const;
};

// Builds the surface of every array of source and the edge layers that
// shown asks for (for each array, one edge list for both mesh layers),
// and fits view to them in the frame of its camera (see FitView). Nodes
// whose position or displacement is not finite are left out of the layers
// and the fit, with one line on standard error that counts them. A scene
// too large or too small for single precision (ScaleExponentFor) is then
// scaled by a power of two to a size near 1, so that any finite model
// draws as it does at that size: the layers, the fit and the view are in
// those units, and the scene's and the view's scaleExponent say so. A scene
// far from the model's origin (ArrayOrigin of the fit) then has its layers
// measured from its centre, and the scene's and the view's origin say so.
// With fitBox (a box in model coordinates: lower x, y, z, then upper), the
// fit takes that box in too, now and whenever the view is fitted to the
// scene again: the box around every step of a result, so that the picture
// stands still while they go by.
Scene AssembleScene(const SceneSource& source, CViewState& view, const Shown& shown = {},
                    const std::array<double, 6>* fitBox = nullptr);

// Builds what shown needs that the scene does not have yet: the edge layers
// of its modes, the lit surface, and for SceneDetail::Light the lighter
// picture's surfaces and the joined surface edges that stand in for every
// edge of a volume; of the cut's layers too (the clipped scene's, the lit
// section).
void PrepareLayers(Scene& scene, const Shown& shown, SceneDetail detail = SceneDetail::Full);

// The mode a frame draws for an array in place of mode: the mode's own, or
// while the camera moves (SceneDetail::Light) for the mesh mode the surface
// edges of a TET or HEX array (their joined stand-ins) and none of a TRI or
// QUAD array (its edges all lie on the surface), so that the lighter
// picture is the surface with the edges on it. None: no layer.
EdgeMode DrawnMode(ElemType type, EdgeMode mode, SceneDetail detail);

// The layer a frame draws for an array's displaced or rest edges of mode:
// DrawnMode's, its lighter stand-in where that is the surface edges of a
// volume, or nullptr for none (or one not built).
const CDrawerEdge* DrawnLayer(const ArrayLayers& layers, bool displaced, EdgeMode mode,
                              SceneDetail detail);

// Draws the displaced surface and edges at position + warp x displacement
// from now on: the displaced layers are built again (the colouring comes
// along), those of other modes when next shown. The fit is left as it is.
// The cut layers go (scene.cut stays): ApplyCut makes them again.
void SetWarp(Scene& scene, double warp);

// The factor --warp auto picks: the largest displacement of the nodes the
// arrays use a tenth of the largest side of their box at rest. 1 where
// nothing moves, or where the box or the displacement is not finite.
struct AutoWarp {
    double factor = 1.0;
    double largestDisplacement = 0.0;
    double largestSide = 0.0;
};
AutoWarp FindAutoWarp(const SceneSource& source);

// The power of two a fitted view's scene is scaled by: 0 while its largest
// size lies within 2^-100 to 2^64, where single precision holds the
// vertices and the projection alike; else -e for the size's exponent e
// (frexp), so that the scene measures from 0.5 to 1 across. A size that is
// not finite (its vertices lie farther apart than the largest double) is
// taken as 2^1024. 0 for a size of 0.
int ScaleExponentFor(const CViewState& view);

// The point a fitted view's drawers are measured from: along each axis on
// which the centre lies farther from the model's origin than 1024 times
// the largest of the view's sizes, the centre; along the others, 0.
std::array<double, 3> ArrayOrigin(const CViewState& view);

// Writes aspect 1, the centre and sizes of the box around every drawer that
// has vertices, measured along the rows of the camera's rotation (the
// model's axes while it is not turned), its radius, and halfHeight 0.75
// times the larger of the sizes across and up (1 where that is 0 or not
// finite, so a point still gets a projection). The camera is left as it is.
void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view);
void FitView(const std::vector<const CDrawer*>& drawers, CViewState& view);
// The same over the scene as its mesh layers have it, whatever the modes
// shown: the surface (every node, displaced) and the nodes of every
// array's edges, displaced and at rest. The view's origin and scale
// exponent become the scene's.
void FitView(const Scene& scene, CViewState& view);
// What that fit measures: the surface, then for each array its displaced
// and its rest mesh layer or, where that is not built, a cloud of the
// array's edge nodes (kept in clouds, which must outlive the list), then
// the fit box given to AssembleScene.
std::vector<const CDrawer*> FitLayers(const Scene& scene,
                                      std::vector<std::unique_ptr<CDrawer>>& clouds);
