#include "scene/cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "scene/colouring.h"

namespace {

bool HasFaces(ElemType type)
{
    return type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
           type == ElemType::HEX;
}

// The vertices of a section's corners, or of an outline's ends: each
// between the vertices of its edge's two nodes in nodeVertices (the
// surface's, one for every node), measured as they are.
CVertexArray PointVertices(const std::vector<EdgePoint>& points, std::uint32_t perItem,
                           const CVertexArray& nodeVertices)
{
    const auto dim = static_cast<std::size_t>(nodeVertices.dim);
    CVertexArray vertices(nodeVertices.dim, static_cast<std::uint32_t>(points.size()));
    vertices.origin = nodeVertices.origin;
    vertices.scaleExponent = nodeVertices.scaleExponent;
    const double* from = nodeVertices.coords.data();
    vertices.Fill(points.size() / perItem, perItem, [&](std::size_t k, double* out) {
        for (std::size_t e = 0; e < perItem; ++e) {
            const EdgePoint& p = points[k * perItem + e];
            const double* a = from + std::size_t{p.first} * dim;
            const double* b = from + std::size_t{p.second} * dim;
            for (std::size_t c = 0; c < dim; ++c) {
                out[e * dim + c] = (1.0 - p.t) * a[c] + p.t * b[c];
            }
        }
        return true;
    });
    return vertices;
}

// The clipped scene: the kept arrays, their surface on the scene's
// vertices, measured from its origin and coloured as its surface is.
std::unique_ptr<Scene> ClippedScene(const Scene& scene, CutLayers& cuts)
{
    auto clipped = std::make_unique<Scene>();
    clipped->source = scene.source;
    clipped->source.arrays.clear();
    clipped->origin = scene.origin;
    clipped->scaleExponent = scene.scaleExponent;
    const CVertexArray& vertices = scene.surface->Vertices();
    for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
        const CClipper& clipper = *cuts.clippers[k];
        clipped->source.arrays.push_back(cuts.kept[k].get());
        ArrayLayers& layers = clipped->arrays.emplace_back();
        layers.elems = cuts.kept[k].get();
        layers.outerFaces = &clipper.OuterFaces();
        if (!HasFaces(scene.arrays[k].elems->GetElemType())) continue;
        // the faces on vertices that are all finite, as the surface keeps
        // its own
        const field::topology::OwnedElemTable& faces = clipper.OuterFaces();
        FaceSet& set = cuts.clippedFaces.emplace_back();
        set.nodesPerFace = faces.type == ElemType::TRI ? 3 : 4;
        for (std::size_t f = 0; f + set.nodesPerFace <= faces.conn.size(); f += set.nodesPerFace) {
            const std::uint32_t* face = faces.conn.data() + f;
            bool drawn = true;
            for (std::uint32_t m = 0; m < set.nodesPerFace; ++m) {
                drawn = drawn && face[m] < vertices.vertexCount && vertices.IsFinite(face[m]);
            }
            if (drawn) set.indices.insert(set.indices.end(), face, face + set.nodesPerFace);
        }
        set.faceNum = static_cast<std::uint32_t>(set.indices.size() / set.nodesPerFace);
    }
    // the scene's surface has a vertex for every node: its node numbers
    // are its vertex numbers
    clipped->surface = scene.surface->CompactCopyOf(cuts.clippedFaces);
    // the lighter surface, once the scene has one: the part of a closed
    // volume drawn without its back faces is closed too, and needs no look
    if (scene.compactSurface) {
        std::vector<bool> closed;
        for (const FaceSet& set : scene.compactSurface->Sets()) closed.push_back(set.cullBack);
        clipped->compactSurface = clipped->surface->CompactCopy();
        clipped->compactSurface->MarkClosedSets(closed);
    }
    clipped->bar = scene.bar;
    clipped->colourValues = scene.colourValues;
    return clipped;
}

}  // namespace

void ApplyCut(Scene& scene, const CutRequest& request, const Shown& shown, SceneDetail detail)
{
    scene.cut = request;
    // the clippers know their arrays' neighbours: kept for the next plane
    std::vector<std::unique_ptr<CClipper>> clippers;
    if (scene.cuts) clippers = std::move(scene.cuts->clippers);
    scene.cuts.reset();
    if (!request.Cuts()) return;
    auto cuts = std::make_unique<CutLayers>();
    const field::CNodeAry& nodes = *scene.source.nodes;
    const auto pos = static_cast<std::uint32_t>(scene.source.posVarId);
    const CVertexArray& nodeVertices = scene.surface->Vertices();

    if (request.clip) {
        const std::vector<double> distance = NodeDistances(nodes, pos, request.clip->plane);
        clippers.resize(scene.arrays.size());
        for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
            const field::CElemAry& elems = *scene.arrays[k].elems;
            if (!clippers[k] || &clippers[k]->Array() != &elems) {
                clippers[k] = std::make_unique<CClipper>(elems);
            }
            clippers[k]->Cut(distance, request.clip->keep);
            cuts->kept.push_back(KeptArray(elems, clippers[k]->Kept()));
        }
        cuts->clippers = std::move(clippers);
        cuts->clipped = ClippedScene(scene, *cuts);
    }
    if (request.slice) {
        const std::vector<double> distance = NodeDistances(nodes, pos, *request.slice);
        std::vector<EdgePoint> corners;
        std::vector<EdgePoint> outline;
        for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
            const field::CElemAry& drawn = request.clip ? *cuts->kept[k] : *scene.arrays[k].elems;
            Section section = CutElements(drawn, distance);
            corners.insert(corners.end(), section.points.begin(), section.points.end());
            // the outline from the drawn outer faces
            if (request.clip) {
                const field::topology::OwnedElemTable& faces = cuts->clippers[k]->OuterFaces();
                const std::vector<EdgePoint> crossings =
                    CutFaces(faces.conn, faces.perElem, distance);
                outline.insert(outline.end(), crossings.begin(), crossings.end());
            } else if (const FaceSet* faces = scene.FacesOf(k)) {
                const std::vector<EdgePoint> crossings =
                    CutFaces(faces->indices, faces->nodesPerFace, distance);
                outline.insert(outline.end(), crossings.begin(), crossings.end());
            }
            cuts->sections.push_back(std::move(section));
        }
        // the polygons as fans of triangles, a set for every array, leaving
        // out those on a corner that is not finite (a displacement that is
        // not a number)
        CVertexArray cornerVertices = PointVertices(corners, 1, nodeVertices);
        std::vector<FaceSet> triangles;
        std::uint32_t first = 0;
        for (const Section& section : cuts->sections) {
            FaceSet& set = triangles.emplace_back();
            set.nodesPerFace = 3;
            std::vector<std::uint32_t>& polygonOf = cuts->sectionTriangles.emplace_back();
            for (std::uint32_t p = 0; p < section.PolygonNum(); ++p) {
                const std::uint32_t begin = first + section.start[p];
                for (std::uint32_t c = begin + 1; c + 1 < first + section.start[p + 1]; ++c) {
                    if (!cornerVertices.IsFinite(begin) || !cornerVertices.IsFinite(c) ||
                        !cornerVertices.IsFinite(c + 1)) {
                        continue;
                    }
                    set.indices.insert(set.indices.end(), {begin, c, c + 1});
                    polygonOf.push_back(p);
                }
            }
            first += static_cast<std::uint32_t>(section.points.size());
        }
        cuts->sectionFaces =
            CDrawerFace::FromFaces(std::move(cornerVertices), std::move(triangles));
        cuts->outline = std::make_unique<CDrawerEdge>(PointVertices(outline, 2, nodeVertices));
    }
    scene.cuts = std::move(cuts);
    ColourCutLayers(scene);
    PrepareLayers(scene, shown, detail);
}

std::string CutInfo(const Scene& scene, const std::vector<std::int32_t>& arrayIds)
{
    if (!scene.IsCut()) return "";
    const CutLayers& cuts = *scene.cuts;
    const auto id = [&](std::size_t k) {
        return std::to_string(k < arrayIds.size() ? arrayIds[k] : static_cast<std::int32_t>(k) + 1);
    };
    std::string text;
    if (const std::optional<Clip>& clip = scene.cut.clip) {
        text += "clip: " + PlaneText(clip->plane) + ", the " +
                (clip->keep == KeptSide::Negative ? "negative" : "positive") + " side kept\n";
        for (std::size_t k = 0; k < cuts.clippers.size(); ++k) {
            const CClipper& clipper = *cuts.clippers[k];
            text += "clip of array " + id(k) + ": " + std::to_string(clipper.Kept().size()) +
                    " of " + std::to_string(scene.arrays[k].elems->GetElemNum()) +
                    " elements kept, " + std::to_string(clipper.OuterFaces().ElemNum()) +
                    " outer faces\n";
        }
    }
    if (const std::optional<Plane>& slice = scene.cut.slice) {
        text += "slice: " + PlaneText(*slice) + (scene.cut.sliceOnly ? ", drawn alone" : "") + "\n";
        for (std::size_t k = 0; k < cuts.sections.size(); ++k) {
            text += "slice of array " + id(k) + ": " +
                    std::to_string(cuts.sections[k].PolygonNum()) + " polygons\n";
        }
        text += "slice outline: " + std::to_string(cuts.outline->EdgeNum()) + " segments\n";
    }
    return text;
}

double ModelSize(const Scene& scene)
{
    double size = 0.0;
    if (scene.surface && scene.surface->GetVertexCount() > 0) {
        double sides[3] = {0.0, 0.0, 0.0};
        double centre[3] = {0.0, 0.0, 0.0};
        scene.surface->GetExtents(CVertexArray::kFillFrame, sides[0], sides[1], sides[2], centre[0],
                                  centre[1], centre[2]);
        for (const double side : sides) {
            if (std::isfinite(side)) size = std::max(size, side);
        }
    }
    // in the model's units, a scaled scene's surface being in its own
    size = std::min(std::ldexp(size, -scene.scaleExponent), std::numeric_limits<double>::max());
    return size > 0.0 ? size : 1.0;
}
