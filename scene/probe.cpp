#include "scene/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "scene/plane.h"

namespace {

using Point = ProbePoint;

Point Sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point Add(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point Scale(const Point& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// p times 2^exponent, which loses nothing: between the model's coordinates
// and those a scaled scene is drawn in (Scene::scaleExponent).
Point Scaled(const Point& p, int exponent)
{
    return {std::ldexp(p[0], exponent), std::ldexp(p[1], exponent), std::ldexp(p[2], exponent)};
}
double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point Cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Det(const Point& a, const Point& b, const Point& c) { return Dot(a, Cross(b, c)); }

// The most corners a drawn polygon has: a section's loop through a HEX.
constexpr int kMaxCorners = 12;

// The point of a triangle nearest to p, with its weights on the corners.
struct TrianglePoint {
    Point point{};
    std::array<double, 3> weights{};
};

TrianglePoint NearestOnSegment(const Point& p, const Point& a, const Point& b)
{
    const Point ab = Sub(b, a);
    const double length = Dot(ab, ab);
    const double t = length > 0.0 ? std::clamp(Dot(Sub(p, a), ab) / length, 0.0, 1.0) : 0.0;
    return {Add(a, Scale(ab, t)), {1.0 - t, t, 0.0}};
}

// By the regions of the triangle's corners, sides and inside, in turn.
TrianglePoint NearestOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c)
{
    const Point ab = Sub(b, a);
    const Point ac = Sub(c, a);
    const Point ap = Sub(p, a);
    const double d1 = Dot(ab, ap);
    const double d2 = Dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return {a, {1, 0, 0}};
    const Point bp = Sub(p, b);
    const double d3 = Dot(ab, bp);
    const double d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return {b, {0, 1, 0}};
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double v = d1 / (d1 - d3);
        return {Add(a, Scale(ab, v)), {1 - v, v, 0}};
    }
    const Point cp = Sub(p, c);
    const double d5 = Dot(ab, cp);
    const double d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return {c, {0, 0, 1}};
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        const double w = d2 / (d2 - d6);
        return {Add(a, Scale(ac, w)), {1 - w, 0, w}};
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return {Add(b, Scale(Sub(c, b), w)), {0, 1 - w, w}};
    }
    const double sum = va + vb + vc;
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        // no area: the nearest point of its sides
        TrianglePoint best = NearestOnSegment(p, a, b);
        TrianglePoint other = NearestOnSegment(p, b, c);
        other.weights = {0, other.weights[0], other.weights[1]};
        if (Dot(Sub(p, other.point), Sub(p, other.point)) <
            Dot(Sub(p, best.point), Sub(p, best.point))) {
            best = other;
        }
        return best;
    }
    const double v = vb / sum;
    const double w = vc / sum;
    return {Add(a, Add(Scale(ab, v), Scale(ac, w))), {1 - v - w, v, w}};
}

// Where the line o + s * d meets the triangle: s, or nothing where it
// misses it or runs along its plane.
std::optional<double> LineMeetsTriangle(const Point& o, const Point& d, const Point& a,
                                        const Point& b, const Point& c)
{
    const Point e1 = Sub(b, a);
    const Point e2 = Sub(c, a);
    const Point pvec = Cross(d, e2);
    const double det = Dot(e1, pvec);
    if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
    const Point tvec = Sub(o, a);
    const double u = Dot(tvec, pvec) / det;
    if (!(u >= 0.0 && u <= 1.0)) return std::nullopt;
    const Point qvec = Cross(tvec, e1);
    const double v = Dot(d, qvec) / det;
    if (!(v >= 0.0 && u + v <= 1.0)) return std::nullopt;
    return Dot(e2, qvec) / det;
}

// One polygon as drawn: its corners in model coordinates and, for each, the
// nodes and shares it is made of (a node itself, or a point of an edge).
struct DrawnPolygon {
    std::size_t array = 0;
    bool section = false;
    bool glass = false;       // a surface drawn half-transparent over a section
    std::uint32_t index = 0;  // the face of the drawn surface, or the section's polygon
    int count = 0;
    std::array<Point, kMaxCorners> corners{};
    std::array<EdgePoint, kMaxCorners> made{};
};

// The model coordinates of node n in a face drawer's vertices (one per
// node), as drawn.
Point NodePoint(const CVertexArray& vertices, std::uint32_t n)
{
    const auto dim = static_cast<std::size_t>(vertices.dim);
    const double* v = vertices.coords.data() + std::size_t{n} * dim;
    Point p{v[0], v[1], dim > 2 ? v[2] : 0.0};
    for (std::size_t c = 0; c < dim; ++c) p[c] += vertices.origin[c];
    return p;
}

// The point of an edge as SectionFaces places it: between its nodes'
// vertices, then moved to model coordinates.
Point EdgePointAt(const CVertexArray& vertices, const EdgePoint& e)
{
    const auto dim = static_cast<std::size_t>(vertices.dim);
    const double* a = vertices.coords.data() + std::size_t{e.first} * dim;
    const double* b = vertices.coords.data() + std::size_t{e.second} * dim;
    Point p{0.0, 0.0, 0.0};
    for (std::size_t c = 0; c < dim; ++c)
        p[c] = (1.0 - e.t) * a[c] + e.t * b[c] + vertices.origin[c];
    return p;
}

bool Clipped(const Scene& scene) { return scene.IsCut() && scene.cuts->clipped != nullptr; }

// The elements drawn of array k: the kept ones under a clip.
const field::CElemAry& DrawnElements(const Scene& scene, std::size_t k)
{
    return Clipped(scene) ? *scene.cuts->kept[k] : *scene.arrays[k].elems;
}

// Calls visit for every polygon drawn: each array's section, then its
// outer faces.
template <typename Visit>
void ForEachDrawnPolygon(const Scene& scene, const Shown& shown, Visit&& visit)
{
    const bool sliced = scene.IsCut() && scene.cut.slice;
    const CVertexArray& vertices = scene.surface->Vertices();
    for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
        DrawnPolygon polygon;
        polygon.array = k;
        if (sliced) {
            const Section& section = scene.cuts->sections[k];
            polygon.section = true;
            for (std::uint32_t p = 0; p < section.PolygonNum(); ++p) {
                polygon.index = p;
                polygon.count = std::min<int>(kMaxCorners, static_cast<int>(section.start[p + 1] -
                                                                            section.start[p]));
                for (int c = 0; c < polygon.count; ++c) {
                    const EdgePoint& e =
                        section.points[section.start[p] + static_cast<std::uint32_t>(c)];
                    polygon.made[static_cast<std::size_t>(c)] = e;
                    polygon.corners[static_cast<std::size_t>(c)] = EdgePointAt(vertices, e);
                }
                visit(polygon);
            }
            if (scene.cut.sliceOnly) continue;
        }
        if (!shown.surface) continue;
        // the faces by their nodes, which are the surface's vertices
        const std::vector<std::uint32_t>* faces = nullptr;
        std::uint32_t perFace = 0;
        if (Clipped(scene)) {
            const field::topology::OwnedElemTable& outer = scene.cuts->clippers[k]->OuterFaces();
            faces = &outer.conn;
            perFace = outer.perElem;
        } else if (const FaceSet* set = scene.FacesOf(k)) {
            faces = &set->indices;
            perFace = set->nodesPerFace;
        }
        if (faces == nullptr || perFace < 3 || perFace > 4) continue;
        polygon.section = false;
        polygon.glass = sliced;
        polygon.count = static_cast<int>(perFace);
        const std::size_t faceNum = faces->size() / perFace;
        for (std::size_t f = 0; f < faceNum; ++f) {
            polygon.index = static_cast<std::uint32_t>(f);
            const std::uint32_t* face = faces->data() + f * perFace;
            bool within = true;
            for (std::uint32_t c = 0; c < perFace; ++c) {
                within = within && face[c] < vertices.vertexCount;
            }
            if (!within) continue;
            for (std::uint32_t c = 0; c < perFace; ++c) {
                polygon.made[c] = {face[c], face[c], 0.0};
                polygon.corners[c] = NodePoint(vertices, face[c]);
            }
            visit(polygon);
        }
    }
}

// The first element of elems whose nodes hold every one of nodes.
std::optional<std::uint32_t> ElementWithNodes(const field::CElemAry& elems,
                                              const std::vector<std::uint32_t>& nodes)
{
    std::vector<std::uint32_t> row(elems.GetNodesPerElem());
    for (std::uint32_t e = 0; e < elems.GetElemNum(); ++e) {
        std::uint32_t count = 0;
        elems.GetElemNodes(e, count, row.data());
        bool all = true;
        for (const std::uint32_t n : nodes) {
            all = all && std::find(row.begin(), row.begin() + count, n) != row.begin() + count;
        }
        if (all) return e;
    }
    return std::nullopt;
}

// 3 x 3 systems by Cramer's rule; false where the matrix (columns a, b, c)
// has no inverse worth the name.
bool Solve(const Point& a, const Point& b, const Point& c, const Point& r, Point& x)
{
    const double det = Det(a, b, c);
    const double scale = std::sqrt(Dot(a, a) * Dot(b, b) * Dot(c, c));
    if (!(std::fabs(det) > 1e-12 * scale)) return false;
    x = {Det(r, b, c) / det, Det(a, r, c) / det, Det(a, b, r) / det};
    return true;
}

// The corners of the unit cube in a HEX's node order, and of the unit
// square in a QUAD's.
constexpr int kHexCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kQuadCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

double Share(int corner, double t) { return corner == 1 ? t : 1.0 - t; }
double ShareSlope(int corner) { return corner == 1 ? 1.0 : -1.0; }

// How far beyond its element a point may be found and still be on it:
// rounding, not geometry.
constexpr double kOnElement = 1e-6;

bool HexWeights(const Point* corners, const Point& point, double* weights)
{
    Point xi{0.5, 0.5, 0.5};
    for (int iteration = 0; iteration < 50; ++iteration) {
        Point at{0, 0, 0};
        std::array<Point, 3> slope{};
        for (int k = 0; k < 8; ++k) {
            const int* c = kHexCorner[k];
            const double s0 = Share(c[0], xi[0]);
            const double s1 = Share(c[1], xi[1]);
            const double s2 = Share(c[2], xi[2]);
            at = Add(at, Scale(corners[k], s0 * s1 * s2));
            slope[0] = Add(slope[0], Scale(corners[k], ShareSlope(c[0]) * s1 * s2));
            slope[1] = Add(slope[1], Scale(corners[k], s0 * ShareSlope(c[1]) * s2));
            slope[2] = Add(slope[2], Scale(corners[k], s0 * s1 * ShareSlope(c[2])));
        }
        Point step{};
        if (!Solve(slope[0], slope[1], slope[2], Sub(point, at), step)) return false;
        xi = Add(xi, step);
        if (!(std::fabs(xi[0]) < 10 && std::fabs(xi[1]) < 10 && std::fabs(xi[2]) < 10))
            return false;
        if (Dot(step, step) < 1e-30) break;
    }
    for (const double x : xi) {
        if (!(x > -kOnElement && x < 1.0 + kOnElement)) return false;
    }
    for (int k = 0; k < 8; ++k) {
        const int* c = kHexCorner[k];
        weights[k] = Share(c[0], xi[0]) * Share(c[1], xi[1]) * Share(c[2], xi[2]);
    }
    return true;
}

bool QuadWeights(const Point* corners, const Point& point, double* weights)
{
    double u = 0.5;
    double v = 0.5;
    for (int iteration = 0; iteration < 50; ++iteration) {
        Point at{0, 0, 0};
        Point du{0, 0, 0};
        Point dv{0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const int* c = kQuadCorner[k];
            at = Add(at, Scale(corners[k], Share(c[0], u) * Share(c[1], v)));
            du = Add(du, Scale(corners[k], ShareSlope(c[0]) * Share(c[1], v)));
            dv = Add(dv, Scale(corners[k], Share(c[0], u) * ShareSlope(c[1])));
        }
        // the least-squares step: the point's offset taken along the surface
        const Point r = Sub(point, at);
        const double a = Dot(du, du);
        const double b = Dot(du, dv);
        const double d = Dot(dv, dv);
        const double det = a * d - b * b;
        if (!(det > 1e-24 * a * d)) return false;
        const double su = (d * Dot(du, r) - b * Dot(dv, r)) / det;
        const double sv = (a * Dot(dv, r) - b * Dot(du, r)) / det;
        u += su;
        v += sv;
        if (!(std::fabs(u) < 10 && std::fabs(v) < 10)) return false;
        if (su * su + sv * sv < 1e-30) break;
    }
    if (!(u > -kOnElement && u < 1.0 + kOnElement && v > -kOnElement && v < 1.0 + kOnElement)) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        weights[k] = Share(kQuadCorner[k][0], u) * Share(kQuadCorner[k][1], v);
    }
    return true;
}

}  // namespace

bool ElementWeights(ElemType type, const ProbePoint* corners, const ProbePoint& point,
                    double* weights)
{
    switch (type) {
    case ElemType::TET: {
        Point x{};
        if (!Solve(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]),
                   Sub(corners[3], corners[0]), Sub(point, corners[0]), x)) {
            return false;
        }
        const double w[4] = {1.0 - x[0] - x[1] - x[2], x[0], x[1], x[2]};
        for (const double share : w) {
            if (!(share > -kOnElement)) return false;
        }
        std::copy(w, w + 4, weights);
        return true;
    }
    case ElemType::TRI: {
        const Point e1 = Sub(corners[1], corners[0]);
        const Point e2 = Sub(corners[2], corners[0]);
        const Point r = Sub(point, corners[0]);
        const double a = Dot(e1, e1);
        const double b = Dot(e1, e2);
        const double d = Dot(e2, e2);
        const double det = a * d - b * b;
        if (!(det > 1e-24 * a * d)) return false;
        const double u = (d * Dot(e1, r) - b * Dot(e2, r)) / det;
        const double v = (a * Dot(e2, r) - b * Dot(e1, r)) / det;
        const double w[3] = {1.0 - u - v, u, v};
        for (const double share : w) {
            if (!(share > -kOnElement)) return false;
        }
        std::copy(w, w + 3, weights);
        return true;
    }
    case ElemType::QUAD: return QuadWeights(corners, point, weights);
    case ElemType::HEX: return HexWeights(corners, point, weights);
    default: return false;
    }
}

std::optional<ProbeHit> ProbeNearest(const Scene& scene, const Shown& shown,
                                     const ProbePoint& modelTarget)
{
    // measured as the polygons are drawn: in a scaled scene's units, where
    // the model's coordinates may be too large to multiply
    const Point target = Scaled(modelTarget, scene.scaleExponent);
    // the nearest point of every drawn triangle, the polygons' fans
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    DrawnPolygon bestPolygon;
    TrianglePoint bestPoint;
    int bestFan = 0;
    ForEachDrawnPolygon(scene, shown, [&](const DrawnPolygon& polygon) {
        for (int c = 1; c + 1 < polygon.count; ++c) {
            const TrianglePoint near =
                NearestOnTriangle(target, polygon.corners[0],
                                  polygon.corners[static_cast<std::size_t>(c)],
                                  polygon.corners[static_cast<std::size_t>(c) + 1]);
            const Point gap = Sub(target, near.point);
            const double d = Dot(gap, gap);
            if (d < best || (!found && std::isfinite(d))) {
                found = true;
                best = d;
                bestPolygon = polygon;
                bestPoint = near;
                bestFan = c;
            }
        }
    });
    if (!found) return std::nullopt;

    ProbeHit hit;
    hit.array = bestPolygon.array;
    hit.onSection = bestPolygon.section;
    hit.point = Scaled(bestPoint.point, -scene.scaleExponent);
    hit.distance = std::ldexp(std::sqrt(best), -scene.scaleExponent);

    // the element, in the drawn array and then in the scene's array
    const std::size_t k = bestPolygon.array;
    const bool clipped = Clipped(scene);
    const field::CElemAry& drawn = DrawnElements(scene, k);
    std::optional<std::uint32_t> element;
    if (bestPolygon.section) {
        element = scene.cuts->sections[k].elements[bestPolygon.index];
    } else {
        std::vector<std::uint32_t> faceNodes;
        for (int c = 0; c < bestPolygon.count; ++c) {
            faceNodes.push_back(bestPolygon.made[static_cast<std::size_t>(c)].first);
        }
        element = ElementWithNodes(drawn, faceNodes);
    }
    if (!element) return std::nullopt;
    const std::uint32_t inDrawn = *element;
    hit.element = clipped ? scene.cuts->clippers[k]->Kept()[inDrawn] : inDrawn;
    std::vector<std::uint32_t> nodes(drawn.GetNodesPerElem());
    std::uint32_t count = 0;
    drawn.GetElemNodes(inDrawn, count, nodes.data());
    nodes.resize(count);
    hit.nodes = nodes;

    // the element's own interpolation; where it has none (a degenerate
    // element), the drawn triangle's, through the corners' nodes
    const CVertexArray& vertices = scene.surface->Vertices();
    std::vector<Point> corners(count);
    for (std::uint32_t m = 0; m < count; ++m) corners[m] = NodePoint(vertices, nodes[m]);
    hit.weights.assign(count, 0.0);
    const ElemType type = drawn.GetElemType();
    const bool own = count == static_cast<std::uint32_t>(TopologyOf(type).nodeCount) &&
                     ElementWeights(type, corners.data(), bestPoint.point, hit.weights.data());
    if (!own) {
        std::fill(hit.weights.begin(), hit.weights.end(), 0.0);
        const int fan[3] = {0, bestFan, bestFan + 1};
        for (int c = 0; c < 3; ++c) {
            const EdgePoint& e = bestPolygon.made[static_cast<std::size_t>(fan[c])];
            const double share = bestPoint.weights[static_cast<std::size_t>(c)];
            const auto add = [&](std::uint32_t node, double w) {
                const auto at = std::find(nodes.begin(), nodes.end(), node);
                if (at != nodes.end())
                    hit.weights[static_cast<std::size_t>(at - nodes.begin())] += w;
            };
            add(e.first, share * (1.0 - e.t));
            if (e.t != 0.0) add(e.second, share * e.t);
        }
    }

    // the nearest node, the first of equally near ones
    double nearest = std::numeric_limits<double>::infinity();
    hit.nearestNode = nodes.empty() ? 0 : nodes[0];
    for (std::uint32_t m = 0; m < count; ++m) {
        const Point gap = Sub(corners[m], bestPoint.point);
        if (Dot(gap, gap) < nearest) {
            nearest = Dot(gap, gap);
            hit.nearestNode = nodes[m];
        }
    }
    return hit;
}

std::optional<ProbePoint> PointUnderPixel(const Scene& scene, const Frame& frame, int x, int y,
                                          int width, int height)
{
    if (width <= 0 || height <= 0) return std::nullopt;
    const CViewState& view = frame.view;
    const OrthoBox box = ProjectionBox(view);
    const double across = box.left + (x + 0.5) * (box.right - box.left) / width;
    const double up = box.top - (y + 0.5) * (box.top - box.bottom) / height;
    // eye coordinates back to the model's through the rotation's transpose;
    // the rotation's third row points towards the eye
    const Rotation& r = view.camera.rotation;
    const Point centre{view.center.x, view.center.y, view.center.z};
    const Point origin = Add(centre, {r[0] * across + r[3] * up, r[1] * across + r[4] * up,
                                      r[2] * across + r[5] * up});
    const Point towardsEye{r[6], r[7], r[8]};

    // the hit nearest to the eye, of the opaque polygons first
    std::optional<double> opaque;
    std::optional<double> glass;
    ForEachDrawnPolygon(scene, frame.shown, [&](const DrawnPolygon& polygon) {
        std::optional<double>& nearest = polygon.glass ? glass : opaque;
        for (int c = 1; c + 1 < polygon.count; ++c) {
            const std::optional<double> s =
                LineMeetsTriangle(origin, towardsEye, polygon.corners[0],
                                  polygon.corners[static_cast<std::size_t>(c)],
                                  polygon.corners[static_cast<std::size_t>(c) + 1]);
            if (s && std::isfinite(*s) && (!nearest || *s > *nearest)) nearest = s;
        }
    });
    const std::optional<double> s = opaque ? opaque : glass;
    if (!s) return std::nullopt;
    return Scaled(Add(origin, Scale(towardsEye, *s)), -view.scaleExponent);
}

namespace {

std::string PointText(const Point& p)
{
    return ShortestText(p[0]) + "," + ShortestText(p[1]) + "," + ShortestText(p[2]);
}

std::string Value(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// The values of a node variable's components at a node, joined by commas.
std::string NodeValues(const field::CNodeAry& nodes, std::uint32_t varId, std::uint32_t node)
{
    const NodeVar* var = nodes.FindVar(varId);
    if (var == nullptr) return "";
    std::string text;
    for (std::uint32_t c = 0; c < var->compNum; ++c) {
        double value = 0.0;
        nodes.GetValue(node, varId, static_cast<std::int32_t>(c), value);
        if (c > 0) text += ',';
        text += Value(value);
    }
    return text;
}

// A component's value at the probe's point.
double Interpolated(const field::CNodeAry& nodes, std::uint32_t varId, std::int32_t comp,
                    const ProbeHit& hit)
{
    double sum = 0.0;
    for (std::size_t m = 0; m < hit.nodes.size(); ++m) {
        if (hit.weights[m] == 0.0) continue;
        double value = 0.0;
        nodes.GetValue(hit.nodes[m], varId, comp, value);
        sum += hit.weights[m] * value;
    }
    return sum;
}

}  // namespace

std::string ProbeLines(const Scene& scene, const ProbeHit& hit, const std::string& where,
                       const std::vector<std::int32_t>& arrayIds)
{
    const field::CNodeAry& nodes = *scene.source.nodes;
    const field::CElemAry& elems = *scene.arrays[hit.array].elems;
    const std::int32_t id = hit.array < arrayIds.size() ? arrayIds[hit.array]
                                                        : static_cast<std::int32_t>(hit.array) + 1;
    std::string lines = "probe: drawn point " + PointText(hit.point) + where + "\n";
    lines += "probe: element " + std::to_string(std::uint64_t{hit.element} + 1) + " of array " +
             std::to_string(id) + " (" + ElemTypeName(elems.GetElemType()) + "), " +
             (hit.onSection ? "on the section" : "on its outer surface") + "\n";
    const std::string node = std::to_string(std::uint64_t{hit.nearestNode} + 1);
    lines +=
        "probe: nearest node " + node + " at " +
        NodeValues(nodes, static_cast<std::uint32_t>(scene.source.posVarId), hit.nearestNode) +
        ", displaced by " +
        NodeValues(nodes, static_cast<std::uint32_t>(scene.source.dispVarId), hit.nearestNode) +
        "\n";
    for (const std::int32_t varId : nodes.GetVarIds()) {
        const NodeVar* var = nodes.FindVar(static_cast<std::uint32_t>(varId));
        if (var == nullptr) continue;
        for (std::uint32_t c = 0; c < var->compNum; ++c) {
            const auto comp = static_cast<std::int32_t>(c);
            double own = 0.0;
            nodes.GetValue(hit.nearestNode, static_cast<std::uint32_t>(varId), comp, own);
            const std::string name =
                var->compNum == 1 ? var->name : var->name + ":" + std::to_string(c + 1);
            lines += "probe: " + name + " = " +
                     Value(Interpolated(nodes, static_cast<std::uint32_t>(varId), comp, hit)) +
                     " (node " + node + ": " + Value(own) + ")\n";
        }
    }
    return lines;
}

std::string ProbeLabel(const Scene& scene, const ProbeHit& hit)
{
    if (!scene.IsColoured() || scene.colourValues.empty()) {
        return "element " + std::to_string(std::uint64_t{hit.element} + 1);
    }
    const std::vector<double>& values = scene.colourValues;
    double sum = 0.0;
    for (std::size_t m = 0; m < hit.nodes.size(); ++m) {
        if (hit.weights[m] == 0.0) continue;
        const std::uint32_t n = hit.nodes[m];
        sum += hit.weights[m] * (n < values.size() ? values[n] : 0.0);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.4g", sum);
    return text;
}

std::string ProbeAndMark(const Scene& scene, Frame& frame, const ProbePoint& target,
                         const std::vector<std::int32_t>& arrayIds)
{
    const std::optional<ProbeHit> hit = ProbeNearest(scene, frame.shown, target);
    if (!hit) {
        frame.probe.reset();
        return "probe: nothing is drawn to probe\n";
    }
    frame.probe = ProbeMarkSpec{hit->point, ProbeLabel(scene, *hit)};
    char distance[32];
    std::snprintf(distance, sizeof distance, "%g", hit->distance);
    return ProbeLines(scene, *hit, std::string(", ") + distance + " from " + PointText(target),
                      arrayIds);
}

std::string ProbePixelAndMark(const Scene& scene, Frame& frame, int x, int y,
                              const std::vector<std::int32_t>& arrayIds)
{
    const std::optional<ProbePoint> point =
        PointUnderPixel(scene, frame, x, y, frame.width, frame.height);
    std::optional<ProbeHit> hit;
    if (point) hit = ProbeNearest(scene, frame.shown, *point);
    if (!hit) {
        frame.probe.reset();
        return "probe: nothing is drawn under the cursor\n";
    }
    frame.probe = ProbeMarkSpec{hit->point, ProbeLabel(scene, *hit)};
    return ProbeLines(scene, *hit,
                      ", under the cursor at " + std::to_string(x) + "," + std::to_string(y),
                      arrayIds);
}
