#include "scene/scene.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "draw/edge_chains.h"
#include "draw/node_coords.h"

namespace {

// A scene whose centre lies farther from the model's origin, along an axis,
// than this many times the scene's size is drawn from coordinates measured
// from its centre along that axis. Nearer, single precision places every
// vertex within 2^-14 of the scene's size (a pixel of the largest picture,
// 16384 across), and the coordinates stay as they are, so such a scene
// keeps its picture exactly; farther, that error grows with the distance.
constexpr double kFarFromOrigin = 1024.0;

bool IsZero(const std::array<double, 3>& point)
{
    return point[0] == 0.0 && point[1] == 0.0 && point[2] == 0.0;
}

// Writes the line about nodes the picture leaves out, when there are any.
void ReportLeftOutNodes(std::uint32_t leftOut, std::uint32_t nodeNum)
{
    if (leftOut == 0) return;
    const bool one = leftOut == 1;
    std::fprintf(stderr,
                 "%s: %u of %u nodes %s left out of the picture, with the faces and edges on "
                 "%s: %s position or displacement is not a finite number\n",
                 program_invocation_short_name, leftOut, nodeNum, one ? "is" : "are",
                 one ? "it" : "them", one ? "its" : "their");
}

// The corners of a box, measured as vertices are, drawn as nothing: what
// the fit takes in besides the drawn layers.
class CFitBox : public CDrawer {
public:
    explicit CFitBox(const std::array<double, 6>& box) : corners(3, 8)
    {
        corners.Fill(8, 1, [&box](std::size_t k, double* out) {
            for (std::size_t a = 0; a < 3; ++a) out[a] = box[(k >> a & 1u) != 0 ? 3 + a : a];
            return true;
        });
    }
    bool Draw() const override { return true; }
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY, double& centerZ) const override
    {
        corners.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
    }
    std::uint32_t GetVertexCount() const override
    {
        return corners.vertexCount - corners.nonFinite;
    }
    void MoveOrigin(const std::array<double, 3>& origin) override { corners.MoveOrigin(origin); }
    void Scale(int exponent) override { corners.Scale(exponent); }

private:
    CVertexArray corners;
};

}  // namespace

int ScaleExponentFor(const CViewState& view)
{
    const double size = std::max({view.sizeX, view.sizeY, view.sizeZ});
    if (!std::isfinite(size)) return -1024;
    if (!(size > 0.0) || (size >= std::ldexp(1.0, -100) && size <= std::ldexp(1.0, 64))) return 0;
    int exponent = 0;
    std::frexp(size, &exponent);
    return -exponent;
}

std::array<double, 3> ArrayOrigin(const CViewState& view)
{
    const double size = std::max({view.sizeX, view.sizeY, view.sizeZ});
    const std::array<double, 3> center{view.center.x, view.center.y, view.center.z};
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    for (std::size_t a = 0; a < 3; ++a) {
        if (std::abs(center[a]) > kFarFromOrigin * size) origin[a] = center[a];
    }
    return origin;
}

namespace {

// A drawer built from the model's coordinates, brought to the scene's: at
// its scale, measured from its origin.
void Place(const Scene& scene, CDrawer& drawer)
{
    if (scene.scaleExponent != 0) drawer.Scale(scene.scaleExponent);
    if (!IsZero(scene.origin)) drawer.MoveOrigin(scene.origin);
}

// The slot of a mode among an array's layers: a TRI or QUAD array's
// surface edges are all its edges, so both modes share the mesh layer.
std::size_t SlotOf(ElemType type, EdgeMode mode)
{
    const bool surfaceArray = type == ElemType::TRI || type == ElemType::QUAD;
    if (mode == EdgeMode::Surface && surfaceArray) return 0;
    return static_cast<std::size_t>(mode);
}

const CDrawerEdge* LayerOf(const ArrayLayers& layers,
                           const std::array<std::unique_ptr<CDrawerEdge>, 3>& slots, EdgeMode mode)
{
    if (mode == EdgeMode::None) return nullptr;
    return slots[SlotOf(layers.elems->GetElemType(), mode)].get();
}

const std::uint32_t* DispIdOf(const SceneSource& source, std::uint32_t& id)
{
    id = static_cast<std::uint32_t>(source.dispVarId);
    return &id;
}

// The node coordinates of the displaced shape at the scene's warp, or of
// the rest shape.
CNodeCoords ShapeCoords(const SceneSource& source, bool displaced)
{
    std::uint32_t disp = 0;
    return CNodeCoords(*source.nodes, static_cast<std::uint32_t>(source.posVarId),
                       displaced ? DispIdOf(source, disp) : nullptr, source.warp);
}

// The nodes of edges, ascending, each once (those below nodeNum): sorted
// rather than marked, so that a small array far up the node numbers costs
// what it holds.
std::vector<std::uint32_t> NodesOf(const DrawnEdges& edges, std::uint32_t nodeNum)
{
    std::vector<std::uint32_t> nodes;
    nodes.reserve(2 * std::size_t{edges.edgeNum});
    for (std::uint32_t k = 0; k < edges.edgeNum; ++k) {
        const NodePair& e = edges.pairs[k];
        if (e.first < nodeNum) nodes.push_back(e.first);
        if (e.second < nodeNum) nodes.push_back(e.second);
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

// Points that are only measured, never drawn: the nodes an array's mesh
// layer would have its vertices at, for the fit where that layer is not
// built. Its extents are the layer's: the same coordinates, measured from
// the same origin.
class CNodeCloud : public CDrawer {
public:
    CNodeCloud(const std::vector<std::uint32_t>& nodes, const CNodeCoords& coords,
               const Scene& scene)
        : vertices(coords.Dim(), static_cast<std::uint32_t>(nodes.size()))
    {
        vertices.Fill(nodes.size(), 1, [&](std::size_t i, double* out) {
            coords.Write(nodes[i], out);
            return true;
        });
        vertices.Scale(scene.scaleExponent);
        if (!IsZero(scene.origin)) vertices.MoveOrigin(scene.origin);
    }
    bool Draw() const override { return true; }
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY, double& centerZ) const override
    {
        vertices.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
    }
    std::uint32_t GetVertexCount() const override
    {
        return vertices.vertexCount - vertices.nonFinite;
    }
    void MoveOrigin(const std::array<double, 3>& to) override { vertices.MoveOrigin(to); }
    void Scale(int exponent) override { vertices.Scale(exponent); }

private:
    CVertexArray vertices;
};

// Builds the layers of modes (None: none) of one array, displaced and at
// rest, where they are missing. The mesh and surface
// modes' edges are the same for both shapes and made once. With
// wantEdgeNodes, an array left without a mesh layer gets its edge nodes for
// the fit (from the mesh edges made here, or made for them).
void BuildEdgeLayers(const Scene& scene, ArrayLayers& layers, EdgeMode displacedMode,
                     EdgeMode restMode, bool wantEdgeNodes)
{
    const ElemType type = layers.elems->GetElemType();
    const auto nodeNum = static_cast<std::uint32_t>(scene.source.nodes->GetNodeNum());
    const auto missing = [&](EdgeMode mode, bool displaced) {
        if (mode == EdgeMode::None) return false;
        const auto& slots = displaced ? layers.displaced : layers.rest;
        return slots[SlotOf(type, mode)] == nullptr;
    };
    const bool needDisplaced = missing(displacedMode, true);
    const bool needRest = missing(restMode, false);
    std::optional<DrawnEdges> meshEdges;
    const auto build = [&](EdgeMode mode, bool displaced, const DrawnEdges& edges) {
        auto& slot = (displaced ? layers.displaced : layers.rest)[SlotOf(type, mode)];
        slot = std::make_unique<CDrawerEdge>(ShapeCoords(scene.source, displaced), edges);
        Place(scene, *slot);
    };
    // one list of the same edges for both shapes
    const bool shared = needDisplaced && needRest &&
                        SlotOf(type, displacedMode) == SlotOf(type, restMode) &&
                        displacedMode != EdgeMode::Feature;
    for (const bool displaced : {true, false}) {
        const EdgeMode mode = displaced ? displacedMode : restMode;
        if (!(displaced ? needDisplaced : needRest)) continue;
        if (shared && !displaced) break;
        DrawnEdges edges = MakeModeEdges(*layers.elems, mode, ShapeCoords(scene.source, displaced),
                                         layers.outerFaces);
        build(mode, displaced, edges);
        if (shared) build(restMode, false, edges);
        if (SlotOf(type, mode) == 0) meshEdges = std::move(edges);
    }
    // the fit measures the nodes of a mesh layer that is missing
    const bool meshBoth = layers.displaced[0] != nullptr && layers.rest[0] != nullptr;
    if (wantEdgeNodes && !meshBoth && !layers.hasEdgeNodes) {
        layers.edgeNodes = NodesOf(meshEdges ? *meshEdges : MakeDrawnEdges(*layers.elems), nodeNum);
        layers.hasEdgeNodes = true;
    }
}

// Whether each face set of the scene's surface (one for each array of a
// type with faces, in order) is a volume's.
std::vector<bool> VolumeSets(const Scene& scene)
{
    std::vector<bool> volume;
    for (const ArrayLayers& layers : scene.arrays) {
        const ElemType type = layers.elems->GetElemType();
        if (type == ElemType::TRI || type == ElemType::QUAD) volume.push_back(false);
        if (type == ElemType::TET || type == ElemType::HEX) volume.push_back(true);
    }
    return volume;
}

// Builds the joined surface edges of the displaced shape and of the rest
// shape where they are asked for and missing. The tolerance is the
// scene's, found the first time.
void BuildLightEdgeLayers(Scene& scene, ArrayLayers& layers, bool displaced, bool rest)
{
    const bool needDisplaced = displaced && !layers.lightDisplaced;
    const bool needRest = rest && !layers.lightRest;
    if (!needDisplaced && !needRest) return;
    if (!(scene.lightTolerance > 0.0)) {
        double size[3] = {0.0, 0.0, 0.0};
        double centre[3] = {0.0, 0.0, 0.0};
        scene.surface->GetExtents(CVertexArray::kFillFrame, size[0], size[1], size[2], centre[0],
                                  centre[1], centre[2]);
        // the surface's side as drawn, back in the model's units
        const double largest =
            std::ldexp(std::max({size[0], size[1], size[2]}), -scene.scaleExponent);
        constexpr double kShareOfTheSize = 1e-4;
        scene.lightTolerance =
            largest > 0.0 && std::isfinite(largest) ? kShareOfTheSize * largest : 1e-12;
    }
    const CNodeCoords rests = ShapeCoords(scene.source, false);
    // a clip's part: the sides of its closed outer faces, found in one walk
    DrawnEdges edges;
    if (layers.outerFaces != nullptr) {
        edges.pairs = ClosedSurfaceSides(*layers.outerFaces);
        edges.edgeNum = static_cast<std::uint32_t>(edges.pairs.size());
    } else {
        edges = MakeModeEdges(*layers.elems, EdgeMode::Surface, rests);
    }
    const auto build = [&](bool shape, std::unique_ptr<CDrawerEdge>& layer) {
        const CNodeCoords coords = ShapeCoords(scene.source, shape);
        // a clip's part changes with every move of its plane: its lines
        // are drawn as they are, since joining them takes longer than
        // drawing them
        layer = std::make_unique<CDrawerEdge>(coords, layers.outerFaces != nullptr
                                                          ? edges
                                                          : SimplifyChains(edges, coords,
                                                                           scene.lightTolerance));
        Place(scene, *layer);
    };
    if (needDisplaced) build(true, layers.lightDisplaced);
    if (needRest) build(false, layers.lightRest);
}

bool HasVolumeArray(const Scene& scene)
{
    for (const ArrayLayers& layers : scene.arrays) {
        const ElemType type = layers.elems->GetElemType();
        if (type == ElemType::TET || type == ElemType::HEX) return true;
    }
    return false;
}

}  // namespace

std::vector<const CDrawer*> FitLayers(const Scene& scene,
                                      std::vector<std::unique_ptr<CDrawer>>& clouds)
{
    std::vector<const CDrawer*> layers{scene.surface.get()};
    for (const ArrayLayers& array : scene.arrays) {
        for (const bool displaced : {true, false}) {
            const CDrawerEdge* mesh =
                displaced ? array.Displaced(EdgeMode::Mesh) : array.Rest(EdgeMode::Mesh);
            if (mesh != nullptr || !array.hasEdgeNodes) {
                layers.push_back(mesh);
                continue;
            }
            clouds.push_back(std::make_unique<CNodeCloud>(array.edgeNodes,
                                                          ShapeCoords(scene.source, displaced),
                                                          scene));
            layers.push_back(clouds.back().get());
        }
    }
    if (scene.fitBox) layers.push_back(scene.fitBox.get());
    return layers;
}

const CDrawerEdge* ArrayLayers::Displaced(EdgeMode mode) const
{
    return LayerOf(*this, displaced, mode);
}

const CDrawerEdge* ArrayLayers::Rest(EdgeMode mode) const { return LayerOf(*this, rest, mode); }

std::vector<const CDrawer*> Scene::Layers() const
{
    std::vector<const CDrawer*> layers;
    layers.reserve(1 + 2 * arrays.size());
    if (surface) layers.push_back(surface.get());
    for (const ArrayLayers& layer : arrays) {
        for (const CDrawer* drawer : {static_cast<const CDrawer*>(layer.Displaced(EdgeMode::Mesh)),
                                      static_cast<const CDrawer*>(layer.Rest(EdgeMode::Mesh))}) {
            if (drawer != nullptr) layers.push_back(drawer);
        }
    }
    return layers;
}

std::uint64_t Scene::LineVertexCount(const Shown& shown) const
{
    std::uint64_t count = 0;
    for (const ArrayLayers& layer : arrays) {
        if (const CDrawerEdge* d = layer.Displaced(shown.displacedEdges)) {
            count += d->GetVertexCount();
        }
        if (const CDrawerEdge* r = layer.Rest(shown.restEdges)) count += r->GetVertexCount();
    }
    return count;
}

Scene AssembleScene(const SceneSource& source, CViewState& view, const Shown& shown,
                    const std::array<double, 6>* fitBox)
{
    Scene scene;
    scene.source = source;
    const field::CNodeAry& nodeAry = *source.nodes;
    scene.surface = std::make_unique<CDrawerFace>(ShapeCoords(source, true), source.arrays);
    // A node whose row holds a NaN or an infinity in its position or its
    // displacement has a displaced vertex that is not finite (and, if its
    // position is not, a rest vertex that is not): the surface has one
    // vertex for every node.
    const std::uint32_t leftOut = scene.surface->Vertices().nonFinite;
    scene.arrays.reserve(source.arrays.size());
    for (const field::CElemAry* elemAry : source.arrays) {
        ArrayLayers& layers = scene.arrays.emplace_back();
        layers.elems = elemAry;
        BuildEdgeLayers(scene, layers, shown.displacedEdges, shown.restEdges, true);
    }
    if (fitBox != nullptr) scene.fitBox = std::make_unique<CFitBox>(*fitBox);
    FitView(scene, view);
    ReportLeftOutNodes(leftOut, static_cast<std::uint32_t>(nodeAry.GetNodeNum()));

    // a scene too large or too small for single precision is drawn at a
    // size near 1: a power of two, so that every coordinate keeps its bits
    // (a scene wider than the largest double first comes within it)
    for (int pass = 0; pass < 2; ++pass) {
        const int exponent = ScaleExponentFor(view);
        if (exponent == 0) break;
        scene.scaleExponent += exponent;
        scene.surface->Scale(exponent);
        for (ArrayLayers& layers : scene.arrays) {
            for (auto* slots : {&layers.displaced, &layers.rest}) {
                for (std::unique_ptr<CDrawerEdge>& layer : *slots) {
                    if (layer) layer->Scale(exponent);
                }
            }
        }
        if (scene.fitBox) scene.fitBox->Scale(exponent);
        FitView(scene, view);
    }

    // a scene far from the model's origin is drawn from its centre
    scene.origin = ArrayOrigin(view);
    view.origin = CVector3D(scene.origin[0], scene.origin[1], scene.origin[2]);
    if (!IsZero(scene.origin)) {
        scene.surface->MoveOrigin(scene.origin);
        for (ArrayLayers& layers : scene.arrays) {
            for (auto* slots : {&layers.displaced, &layers.rest}) {
                for (std::unique_ptr<CDrawerEdge>& layer : *slots) {
                    if (layer) layer->MoveOrigin(scene.origin);
                }
            }
        }
    }
    PrepareLayers(scene, shown);
    // The assembly's working tables are gone; what of them the heap still
    // holds goes back to the system before the window and its driver take
    // their share (bench/README.md: about 60 MB for a 10^6-cell HEX grid).
    malloc_trim(0);
    return scene;
}

EdgeMode DrawnMode(ElemType type, EdgeMode mode, SceneDetail detail)
{
    if (detail == SceneDetail::Full || mode == EdgeMode::Feature || mode == EdgeMode::None) {
        return mode;
    }
    const bool volume = type == ElemType::TET || type == ElemType::HEX;
    return volume ? EdgeMode::Surface : EdgeMode::None;
}

const CDrawerEdge* DrawnLayer(const ArrayLayers& layers, bool displaced, EdgeMode mode,
                              SceneDetail detail)
{
    const EdgeMode drawn = DrawnMode(layers.elems->GetElemType(), mode, detail);
    if (detail == SceneDetail::Light && drawn == EdgeMode::Surface) {
        const CDrawerEdge* light = displaced ? layers.lightDisplaced.get() : layers.lightRest.get();
        if (light != nullptr) return light;
    }
    return displaced ? layers.Displaced(drawn) : layers.Rest(drawn);
}

const CDrawerFace* Scene::Surface(bool lit, SceneDetail detail) const
{
    if (detail == SceneDetail::Light) {
        const CDrawerFace* lighter = lit ? compactLitSurface.get() : compactSurface.get();
        if (lighter != nullptr) return lighter;
    }
    return Surface(lit);
}

std::vector<CDrawerFace*> Scene::Surfaces()
{
    std::vector<CDrawerFace*> built;
    for (CDrawerFace* face :
         {surface.get(), litSurface.get(), compactSurface.get(), compactLitSurface.get()}) {
        if (face != nullptr) built.push_back(face);
    }
    return built;
}

const FaceSet* Scene::FacesOf(std::size_t k) const
{
    // the surface has a set for every array of a type with faces, in order
    std::size_t set = 0;
    for (std::size_t a = 0; a < arrays.size() && a <= k; ++a) {
        const ElemType type = arrays[a].elems->GetElemType();
        const bool faces = type == ElemType::TRI || type == ElemType::QUAD ||
                           type == ElemType::TET || type == ElemType::HEX;
        if (!faces) {
            if (a == k) return nullptr;
            continue;
        }
        if (a == k) return set < surface->Sets().size() ? &surface->Sets()[set] : nullptr;
        ++set;
    }
    return nullptr;
}

CutLayers::CutLayers() = default;
CutLayers::~CutLayers() = default;

void PrepareLayers(Scene& scene, const Shown& shown, SceneDetail detail)
{
    // the cut's layers as the frame shows them too
    if (scene.cuts) {
        CutLayers& cuts = *scene.cuts;
        if (cuts.clipped) PrepareLayers(*cuts.clipped, shown, detail);
        if (shown.lit && cuts.sectionFaces && !cuts.litSectionFaces) {
            cuts.litSectionFaces = cuts.sectionFaces->LitCopy(kFeatureDegrees);
        }
    }
    if (shown.lit && !scene.litSurface) {
        scene.litSurface = scene.surface->LitCopy(kFeatureDegrees);
    }
    for (ArrayLayers& layers : scene.arrays) {
        const ElemType type = layers.elems->GetElemType();
        EdgeMode displaced = DrawnMode(type, shown.displacedEdges, detail);
        EdgeMode rest = DrawnMode(type, shown.restEdges, detail);
        if (detail == SceneDetail::Light) {
            // the volume's surface edges while the camera moves: joined
            BuildLightEdgeLayers(scene, layers, displaced == EdgeMode::Surface,
                                 rest == EdgeMode::Surface);
            if (displaced == EdgeMode::Surface) displaced = EdgeMode::None;
            if (rest == EdgeMode::Surface) rest = EdgeMode::None;
        }
        BuildEdgeLayers(scene, layers, displaced, rest, false);
    }
    if (detail != SceneDetail::Light) return;
    if (HasVolumeArray(scene)) {
        // the outer faces from their own nodes rather than from every node,
        // closed ones without their back faces
        const std::vector<bool> volume = VolumeSets(scene);
        if (!scene.compactSurface) {
            scene.compactSurface = scene.surface->CompactCopy();
            scene.compactSurface->CullClosedSets(volume);
        }
        if (shown.lit && !scene.compactLitSurface) {
            scene.compactLitSurface = scene.litSurface->CompactCopy();
            scene.compactLitSurface->CullClosedSets(volume);
        }
    }
    scene.hasLight = true;
}

void SetWarp(Scene& scene, double warp)
{
    if (warp == scene.source.warp) return;
    // the fit keeps measuring the mesh layers' nodes once they are gone
    for (ArrayLayers& layers : scene.arrays) {
        if (!layers.hasEdgeNodes && layers.displaced[0] != nullptr) {
            layers.edgeNodes =
                NodesOf(MakeDrawnEdges(*layers.elems),
                        static_cast<std::uint32_t>(scene.source.nodes->GetNodeNum()));
            layers.hasEdgeNodes = true;
        }
    }
    scene.source.warp = warp;
    auto surface =
        std::make_unique<CDrawerFace>(ShapeCoords(scene.source, true), scene.source.arrays);
    Place(scene, *surface);
    if (scene.surface->IsColoured() && scene.bar) {
        const ColourBarSpec& bar = *scene.bar;
        if (scene.colourFlat) {
            surface->SetFlatColouring(scene.colourValues, bar.min, bar.max, bar.map,
                                      scene.colourFlatSet);
        } else {
            surface->SetColouring(scene.colourValues, bar.min, bar.max, bar.map);
        }
    }
    scene.surface = std::move(surface);
    scene.litSurface.reset();
    scene.compactSurface.reset();
    scene.compactLitSurface.reset();
    scene.hasLight = false;
    for (ArrayLayers& layers : scene.arrays) {
        for (std::unique_ptr<CDrawerEdge>& layer : layers.displaced) layer.reset();
        layers.lightDisplaced.reset();
    }
    // the cut's layers lie on the old surface: ApplyCut makes them again
    scene.cuts.reset();
}

AutoWarp FindAutoWarp(const SceneSource& source)
{
    AutoWarp found;
    const auto nodeNum = static_cast<std::uint32_t>(source.nodes->GetNodeNum());
    const std::vector<std::uint8_t> used = UsedNodes(source.arrays, nodeNum);
    SceneSource unwarped = source;
    unwarped.warp = 1.0;
    const CNodeCoords moved = ShapeCoords(unwarped, true);
    const CNodeCoords rest = ShapeCoords(unwarped, false);
    const auto dim = static_cast<std::size_t>(rest.Dim());
    std::array<double, 3> low{0.0, 0.0, 0.0};
    std::array<double, 3> high{0.0, 0.0, 0.0};
    bool open = false;
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        if (!used[v]) continue;
        std::array<double, 3> p{0.0, 0.0, 0.0};
        rest.Write(v, p.data());
        if (!IsFiniteVertex(p.data(), static_cast<std::int32_t>(dim))) continue;
        for (std::size_t a = 0; a < dim; ++a) {
            low[a] = open ? std::min(low[a], p[a]) : p[a];
            high[a] = open ? std::max(high[a], p[a]) : p[a];
        }
        open = true;
        const double length = moved.DisplacementLength(v);
        if (std::isfinite(length))
            found.largestDisplacement = std::max(found.largestDisplacement, length);
    }
    for (std::size_t a = 0; a < dim; ++a) {
        found.largestSide = std::max(found.largestSide, high[a] - low[a]);
    }
    const double factor = 0.1 * found.largestSide / found.largestDisplacement;
    if (found.largestDisplacement > 0.0 && found.largestSide > 0.0 && std::isfinite(factor) &&
        factor > 0.0) {
        found.factor = factor;
    }
    return found;
}

void FitView(const Scene& scene, CViewState& view)
{
    std::vector<std::unique_ptr<CDrawer>> clouds;
    FitView(FitLayers(scene, clouds), view);
    view.origin = CVector3D(scene.origin[0], scene.origin[1], scene.origin[2]);
    view.scaleExponent = scene.scaleExponent;
}

void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view)
{
    std::vector<const CDrawer*> list;
    list.reserve(drawers.size());
    for (const std::unique_ptr<CDrawer>& drawer : drawers) list.push_back(drawer.get());
    FitView(list, view);
}

void FitView(const std::vector<const CDrawer*>& drawers, CViewState& view)
{
    // the camera's frame; not turned, the rotation about z by 0: the
    // model's own axes, as the viewer has always measured them
    const bool turned = view.camera.IsTurned();
    const double angle = 0.0;
    const std::array<double, 9> rotation =
        turned ? view.camera.rotation : std::array<double, 9>{std::cos(angle),
                                                              -std::sin(angle),
                                                              0.0,
                                                              std::sin(angle),
                                                              std::cos(angle),
                                                              0.0,
                                                              0.0,
                                                              0.0,
                                                              1.0};
    // a centre in model coordinates, along the rows of the rotation
    const auto toFrame = [&](const std::array<double, 3>& c) {
        std::array<double, 3> f{};
        for (int a = 0; a < 3; ++a) {
            f[a] = rotation[3 * a] * c[0] + rotation[3 * a + 1] * c[1] + rotation[3 * a + 2] * c[2];
        }
        return f;
    };

    // the box over every drawer that has vertices, in the camera's frame
    bool open = false;
    std::array<double, 3> lower{0.0, 0.0, 0.0};
    std::array<double, 3> upper{0.0, 0.0, 0.0};
    for (const CDrawer* drawer : drawers) {
        if (drawer == nullptr || drawer->GetVertexCount() == 0) continue;
        std::array<double, 3> size{};
        std::array<double, 3> center{};
        drawer->GetExtents(rotation, size[0], size[1], size[2], center[0], center[1], center[2]);
        if (turned) center = toFrame(center);
        for (int a = 0; a < 3; ++a) {
            const double hi = center[a] + 0.5 * size[a];
            const double lo = center[a] - 0.5 * size[a];
            if (!open) {
                upper[a] = hi;
                lower[a] = lo;
            } else {
                if (!(upper[a] > hi)) upper[a] = hi;
                if (!(lower[a] < lo)) lower[a] = lo;
            }
        }
        open = true;
    }

    view.aspect = 1.0;
    std::array<double, 3> middle{(lower[0] + upper[0]) * 0.5, (lower[1] + upper[1]) * 0.5,
                                 (lower[2] + upper[2]) * 0.5};
    if (turned) {
        // back to model coordinates with the transpose
        std::array<double, 3> m{};
        for (int a = 0; a < 3; ++a) {
            m[a] =
                rotation[a] * middle[0] + rotation[3 + a] * middle[1] + rotation[6 + a] * middle[2];
        }
        middle = m;
    }
    view.center = CVector3D(middle[0], middle[1], middle[2]);
    view.sizeX = upper[0] - lower[0];
    view.sizeY = upper[1] - lower[1];
    view.sizeZ = upper[2] - lower[2];
    view.radius = 0.5 * std::sqrt(view.sizeX * view.sizeX + view.sizeY * view.sizeY +
                                  view.sizeZ * view.sizeZ);

    // the quotient decides: sizeY 0 gives +inf and so sizeX
    const double base = view.sizeX / view.sizeY >= 1.0 ? view.sizeX : view.sizeY;
    view.halfHeight = 0.75 * base;
    // a scene without x and y extent (one point, a line along z) still gets
    // a region to show it in
    if (!(view.halfHeight > 0.0) || !std::isfinite(view.halfHeight)) view.halfHeight = 1.0;
}
