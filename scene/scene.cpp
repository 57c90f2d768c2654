#include "scene/scene.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"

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
                    double& sizeZ, double& centerX, double& centerY,
                    double& centerZ) const override
    {
        corners.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
    }
    std::uint32_t GetVertexCount() const override { return corners.vertexCount - corners.nonFinite; }
    void MoveOrigin(const std::array<double, 3>& origin) override { corners.MoveOrigin(origin); }

private:
    CVertexArray corners;
};

}  // namespace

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

std::vector<const CDrawer*> Scene::Layers() const
{
    std::vector<const CDrawer*> layers;
    layers.reserve(3 * arrays.size());
    for (const ArrayLayers& layer : arrays) {
        for (const CDrawer* drawer : {static_cast<const CDrawer*>(layer.surface.get()),
                                      static_cast<const CDrawer*>(layer.displacedEdges.get()),
                                      static_cast<const CDrawer*>(layer.restEdges.get())}) {
            if (drawer != nullptr) layers.push_back(drawer);
        }
    }
    return layers;
}

std::vector<const CDrawer*> Scene::FitLayers() const
{
    std::vector<const CDrawer*> layers = Layers();
    if (fitBox) layers.push_back(fitBox.get());
    return layers;
}

std::uint64_t Scene::LineVertexCount() const
{
    std::uint64_t count = 0;
    for (const ArrayLayers& layer : arrays) {
        if (layer.displacedEdges) count += layer.displacedEdges->GetVertexCount();
        if (layer.restEdges) count += layer.restEdges->GetVertexCount();
    }
    return count;
}

Scene AssembleScene(const SceneSource& source, CViewState& view,
                    const std::array<double, 6>* fitBox)
{
    Scene scene;
    scene.source = source;
    const auto pos = static_cast<std::uint32_t>(source.posVarId);
    const auto disp = static_cast<std::uint32_t>(source.dispVarId);
    const field::CNodeAry& nodeAry = *source.nodes;
    std::uint32_t leftOut = 0;
    scene.arrays.reserve(source.arrays.size());
    for (const field::CElemAry* elemAry : source.arrays) {
        ArrayLayers& layers = scene.arrays.emplace_back();
        layers.elems = elemAry;
        layers.surface = std::make_unique<CDrawerFace>(pos, disp, nodeAry, *elemAry);
        // A node whose row holds a NaN or an infinity in its position or its
        // displacement has a displaced vertex that is not finite (and, if its
        // position is not, a rest vertex that is not): the face drawer has one
        // vertex for every node.
        leftOut = std::max(leftOut, layers.surface->Vertices().nonFinite);
        // one edge list for both edge layers, released once they are built
        const DrawnEdges edges = MakeDrawnEdges(*elemAry);
        layers.displacedEdges = std::make_unique<CDrawerEdge>(pos, disp, nodeAry, edges);
        layers.restEdges = std::make_unique<CDrawerEdge>(pos, nodeAry, edges);
    }
    if (fitBox != nullptr) scene.fitBox = std::make_unique<CFitBox>(*fitBox);
    FitView(scene.FitLayers(), view);
    ReportLeftOutNodes(leftOut, static_cast<std::uint32_t>(nodeAry.GetNodeNum()));

    // a scene far from the model's origin is drawn from its centre
    scene.origin = ArrayOrigin(view);
    view.origin = CVector3D(scene.origin[0], scene.origin[1], scene.origin[2]);
    if (!IsZero(scene.origin)) {
        for (ArrayLayers& layers : scene.arrays) {
            layers.surface->MoveOrigin(scene.origin);
            layers.displacedEdges->MoveOrigin(scene.origin);
            layers.restEdges->MoveOrigin(scene.origin);
        }
    }
    // The assembly's working tables are gone; what of them the heap still
    // holds goes back to the system before the window and its driver take
    // their share (bench/README.md: about 60 MB for a 10^6-cell HEX grid).
    malloc_trim(0);
    return scene;
}

void BuildLightLayers(Scene& scene)
{
    if (scene.HasLight()) return;
    const auto pos = static_cast<std::uint32_t>(scene.source.posVarId);
    const auto disp = static_cast<std::uint32_t>(scene.source.dispVarId);
    std::vector<LightLayers> light(scene.arrays.size());
    for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
        const ArrayLayers& layers = scene.arrays[k];
        const ElemType type = layers.elems->GetElemType();
        if (type != ElemType::TET && type != ElemType::HEX) continue;
        const std::unique_ptr<field::CElemAry> boundary = layers.elems->MakeBoundary();
        light[k].displacedEdges =
            std::make_unique<CDrawerEdge>(pos, disp, *scene.source.nodes, *boundary);
        light[k].restEdges = std::make_unique<CDrawerEdge>(pos, *scene.source.nodes, *boundary);
        // drawn under the scene's modelview: measured from the scene's origin
        // (the compact copy of the faces is measured so already)
        if (!IsZero(scene.origin)) {
            light[k].displacedEdges->MoveOrigin(scene.origin);
            light[k].restEdges->MoveOrigin(scene.origin);
        }
        // the outer faces from their own nodes rather than from every node
        light[k].surface = layers.surface->CompactCopy();
    }
    scene.light = std::move(light);
}

void FitView(const Scene& scene, CViewState& view)
{
    FitView(scene.FitLayers(), view);
    view.origin = CVector3D(scene.origin[0], scene.origin[1], scene.origin[2]);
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
