// The crinkle clip and the exact section, computed without a context: the
// clipped surface against the outer faces of the kept cells found here,
// the section's polygons against the plane's section of the block.
#include "scene/cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "box_section.h"
#include "case_name.h"
#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "scene/scene.h"

namespace {

using Point = std::array<double, 3>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Point Sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point Cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Point UnitNormal(const Plane& plane)
{
    const double length = plane.NormalLength();
    return {plane.normal[0] / length, plane.normal[1] / length, plane.normal[2] / length};
}

Plane MakeTestPlane(const Point& normal, double offset)
{
    Plane plane;
    EXPECT_TRUE(MakePlane(normal, offset, plane));
    return plane;
}

// A grid of unit cells with its nodes, the positions id 1, a zero
// displacement id 2, and its element array.
struct GridModel {
    GridModel(ElemType type, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
        : mesh(grid::MakeGrid(type, nx, ny, nz))
    {
        nodes = testsupport::MakeNodeAry(mesh.nodeNum,
                                         {{1, mesh.dim, "pos", mesh.positions},
                                          {2, mesh.dim, "disp",
                                           std::vector<double>(mesh.positions.size(), 0.0)}});
        elems = grid::MakeElemAry(mesh);
    }

    Point Position(std::uint32_t node) const
    {
        const double* p = mesh.positions.data() + std::size_t{node} * mesh.dim;
        return {p[0], p[1], mesh.dim > 2 ? p[2] : 0.0};
    }
    Point At(const EdgePoint& e) const
    {
        const Point a = Position(e.first);
        const Point b = Position(e.second);
        return {(1 - e.t) * a[0] + e.t * b[0], (1 - e.t) * a[1] + e.t * b[1],
                (1 - e.t) * a[2] + e.t * b[2]};
    }
    const std::uint32_t* Nodes(std::uint32_t e) const
    {
        return mesh.connectivity.data() + std::size_t{e} * mesh.nodesPerElem;
    }

    grid::StructuredMesh mesh;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> elems;
};

// ---- the clip --------------------------------------------------------------

struct ClipCase {
    std::string name;
    Point normal;
    double offset;
};

void PrintTo(const ClipCase& row, std::ostream* os) { *os << row.name; }

// Planes that pass through no centroid of the 4 x 3 x 5 grid's cells.
const ClipCase kClipCases[] = {
    {"AcrossX", {1, 0, 0}, 2.2},         {"AlongMinusZ", {0, 0, -1}, -1.7},
    {"Oblique", {1, 2, 3}, 9.31},        {"ObliqueNegative", {-0.3, 1, -0.7}, -0.93},
    {"MissesTheBlock", {0, 1, 0}, 10.0},
};

class CrinkleClip : public testing::TestWithParam<ClipCase> {};

// The cells whose centre lies on the side kept, found here from their
// grid indices; the two sides part the cells between them.
TEST_P(CrinkleClip, KeepsTheCellsOfTheirCentroidsSide)
{
    const ClipCase& row = GetParam();
    const GridModel model(ElemType::HEX, 4, 3, 5);
    const Plane plane = MakeTestPlane(row.normal, row.offset);
    const std::vector<double> distance = NodeDistances(*model.nodes, 1, plane);
    const std::vector<std::uint32_t> below =
        KeptElements(*model.elems, distance, KeptSide::Negative);
    const std::vector<std::uint32_t> above =
        KeptElements(*model.elems, distance, KeptSide::Positive);
    std::vector<std::uint32_t> expectBelow;
    std::vector<std::uint32_t> expectAbove;
    std::uint32_t cell = 0;
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i, ++cell) {
                const double d = plane.Distance({i + 0.5, j + 0.5, k + 0.5});
                (d <= 0 ? expectBelow : expectAbove).push_back(cell);
            }
        }
    }
    EXPECT_EQ(expectBelow, below);
    EXPECT_EQ(expectAbove, above);
}

// The clipped surface is the outer surface of the kept cells: the faces of
// kept cells whose neighbour across is not kept or not there, each turned
// away from its cell; the clipped edges are the kept cells' edges.
TEST_P(CrinkleClip, SurfaceIsTheOuterSurfaceOfTheKeptCells)
{
    const ClipCase& row = GetParam();
    constexpr int nx = 4, ny = 3, nz = 5;
    const GridModel model(ElemType::HEX, nx, ny, nz);
    const Plane plane = MakeTestPlane(row.normal, row.offset);
    CViewState view;
    Scene scene = AssembleScene({model.nodes.get(), {model.elems.get()}, 1, 2}, view);
    const CViewState fitted = view;
    ApplyCut(scene, CutRequest{Clip{plane, KeptSide::Negative}, std::nullopt, false});
    ASSERT_TRUE(scene.IsCut());
    const CutLayers& cut = *scene.cuts;
    ASSERT_EQ(1u, cut.kept.size());
    ASSERT_TRUE(cut.clipped);

    const auto kept = [&](int i, int j, int k) {
        return i >= 0 && j >= 0 && k >= 0 && i < nx && j < ny && k < nz &&
               plane.Distance({i + 0.5, j + 0.5, k + 0.5}) <= 0;
    };
    const auto node = [&](int i, int j, int k) {
        return static_cast<std::uint32_t>(i + (nx + 1) * (j + (ny + 1) * k));
    };
    std::multiset<std::set<std::uint32_t>> expected;
    std::set<std::set<std::uint32_t>> expectedEdges;
    for (int k = 0; k < nz; ++k) {
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                if (!kept(i, j, k)) continue;
                for (int a = 0; a < 3; ++a) {
                    for (int side = 0; side < 2; ++side) {
                        std::array<int, 3> across{i, j, k};
                        across[static_cast<std::size_t>(a)] += side == 0 ? -1 : 1;
                        if (kept(across[0], across[1], across[2])) continue;
                        std::set<std::uint32_t> face;
                        for (int c = 0; c < 8; ++c) {
                            std::array<int, 3> corner{i + (c & 1), j + ((c >> 1) & 1),
                                                      k + ((c >> 2) & 1)};
                            if (corner[static_cast<std::size_t>(a)] ==
                                std::array<int, 3>{i, j, k}[static_cast<std::size_t>(a)] + side) {
                                face.insert(node(corner[0], corner[1], corner[2]));
                            }
                        }
                        expected.insert(face);
                    }
                }
                for (int c = 0; c < 8; ++c) {
                    for (int a = 0; a < 3; ++a) {
                        if (c & (1 << a)) continue;
                        const int d = c | (1 << a);
                        expectedEdges.insert(
                            {node(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1)),
                             node(i + (d & 1), j + ((d >> 1) & 1), k + ((d >> 2) & 1))});
                    }
                }
            }
        }
    }

    // the clipped surface on the vertices it uses: the faces by their nodes
    const CDrawerFace& surface = *cut.clipped->surface;
    ASSERT_EQ(4u, surface.NodesPerFace());
    std::multiset<std::set<std::uint32_t>> faces;
    for (std::uint32_t f = 0; f < surface.FaceNum(); ++f) {
        const std::uint32_t* v = surface.Indices().data() + std::size_t{f} * 4;
        const std::array<std::uint32_t, 4> q{surface.NodeOf(v[0]), surface.NodeOf(v[1]),
                                             surface.NodeOf(v[2]), surface.NodeOf(v[3])};
        faces.insert({q[0], q[1], q[2], q[3]});
        // turned away from the kept cell it bounds: its normal points from
        // the face's centre to the side where no kept cell's centre is
        const Point n = Cross(Sub(model.Position(q[1]), model.Position(q[0])),
                              Sub(model.Position(q[2]), model.Position(q[0])));
        Point centre{0, 0, 0};
        for (int m = 0; m < 4; ++m) {
            for (int c = 0; c < 3; ++c)
                centre[static_cast<std::size_t>(c)] +=
                    0.25 * model.Position(q[m])[static_cast<std::size_t>(c)];
        }
        const Point inside{centre[0] - 0.5 * n[0], centre[1] - 0.5 * n[1], centre[2] - 0.5 * n[2]};
        EXPECT_TRUE(kept(static_cast<int>(std::floor(inside[0])),
                         static_cast<int>(std::floor(inside[1])),
                         static_cast<int>(std::floor(inside[2]))))
            << "face " << f << " turns inwards";
    }
    EXPECT_EQ(expected, faces);
    const ArrayLayers& clippedEdges = cut.clipped->arrays[0];
    EXPECT_EQ(expectedEdges.size(), clippedEdges.Displaced(EdgeMode::Mesh)->EdgeNum());
    EXPECT_EQ(expectedEdges.size(), clippedEdges.Rest(EdgeMode::Mesh)->EdgeNum());
    EXPECT_EQ(cut.clippers[0]->Kept().size(), cut.kept[0]->GetElemNum());
    // the whole array's layers stay, and so does the fit
    EXPECT_EQ(2u * (nx * ny + ny * nz + nz * nx), scene.surface->FaceNum());
    FitView(scene, view);
    EXPECT_EQ(fitted.center.x, view.center.x);
    EXPECT_EQ(fitted.halfHeight, view.halfHeight);
}

INSTANTIATE_TEST_SUITE_P(Planes, CrinkleClip, testing::ValuesIn(kClipCases),
                         testsupport::CaseName{});

// An element with a node whose position is not a number lies on no side.
TEST(CrinkleClipNodes, ElementWithoutAPositionIsKeptByNeither)
{
    // two TETs on a shared face; node 4 of the second has no position
    auto nodes =
        testsupport::MakeNodeAry(5,
                                 {{1, 3, "pos", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, kNaN, 1, 1}}});
    const auto tets = testsupport::MakeElems("TET", 4, {0, 1, 2, 3, 1, 2, 3, 4});
    const Plane plane = MakeTestPlane({1, 0, 0}, 5.0);
    const std::vector<double> distance = NodeDistances(*nodes, 1, plane);
    EXPECT_EQ((std::vector<std::uint32_t>{0}), KeptElements(*tets, distance, KeptSide::Negative));
    EXPECT_EQ((std::vector<std::uint32_t>{}), KeptElements(*tets, distance, KeptSide::Positive));
    const std::unique_ptr<field::CElemAry_UNS> kept = KeptArray(*tets, {1});
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), kept->GetConnectivity());
    EXPECT_EQ(ElemType::TET, kept->GetElemType());
}

// As the plane moves, the clipper's kept elements and outer faces are
// those of the kept elements as an array of their own: KeptElements and
// that array's own boundary extraction, face for face in the same order.
TEST(Clipper, FollowsAMovingPlaneAsTheKeptArraysOwnBoundary)
{
    for (const ElemType type : {ElemType::HEX, ElemType::TET, ElemType::QUAD}) {
        SCOPED_TRACE(ElemTypeName(type));
        const GridModel model(type, 5, 4, 3);
        CClipper clipper(*model.elems);
        for (const double offset : {0.7, 1.9, 2.6, 9.0, -1.0}) {
            for (const KeptSide keep : {KeptSide::Negative, KeptSide::Positive}) {
                const Plane plane = MakeTestPlane({1, 0.5, -0.25}, offset);
                const std::vector<double> distance = NodeDistances(*model.nodes, 1, plane);
                clipper.Cut(distance, keep);
                const std::vector<std::uint32_t> kept = KeptElements(*model.elems, distance, keep);
                ASSERT_EQ(kept, clipper.Kept());
                for (std::uint32_t e = 0; e < model.elems->GetElemNum(); ++e) {
                    EXPECT_EQ(std::count(kept.begin(), kept.end(), e), clipper.KeptMarks()[e]);
                }
                const std::unique_ptr<field::CElemAry_UNS> array = KeptArray(*model.elems, kept);
                std::vector<std::uint32_t> faces = array->GetConnectivity();
                if (type != ElemType::QUAD) {
                    const auto boundary = array->MakeBoundary();
                    faces = dynamic_cast<const field::CElemAry_UNS&>(*boundary).GetConnectivity();
                }
                EXPECT_EQ(faces, clipper.OuterFaces().conn);
                if (type == ElemType::QUAD) continue;
                // the sides of the closed outer faces, every one of them
                std::set<std::pair<std::uint32_t, std::uint32_t>> sides;
                const std::uint32_t perFace = clipper.OuterFaces().perElem;
                for (std::size_t f = 0; f + perFace <= faces.size(); f += perFace) {
                    for (std::uint32_t m = 0; m < perFace; ++m) {
                        const std::uint32_t a = faces[f + m];
                        const std::uint32_t b = faces[f + (m + 1) % perFace];
                        sides.insert({std::min(a, b), std::max(a, b)});
                    }
                }
                std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
                for (const NodePair& side : ClosedSurfaceSides(clipper.OuterFaces())) {
                    found.emplace_back(side.first, side.second);
                }
                // a side where two kept cells touch along an edge alone
                // comes twice
                std::sort(found.begin(), found.end());
                found.erase(std::unique(found.begin(), found.end()), found.end());
                const std::vector<std::pair<std::uint32_t, std::uint32_t>> expectedSides(
                    sides.begin(), sides.end());
                EXPECT_EQ(expectedSides, found);
            }
        }
    }
}

// ---- the section -------------------------------------------------------------

// The corners of a section's polygon k at the nodes' positions.
std::vector<Point> Corners(const Section& section, std::uint32_t k, const GridModel& model)
{
    std::vector<Point> corners;
    for (std::uint32_t c = section.start[k]; c < section.start[k + 1]; ++c) {
        corners.push_back(model.At(section.points[c]));
    }
    return corners;
}

// Twice the area vector of a polygon (Newell's method).
Point AreaVector(const std::vector<Point>& corners)
{
    Point sum{0, 0, 0};
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const Point x = Cross(corners[c], corners[(c + 1) % corners.size()]);
        for (int a = 0; a < 3; ++a)
            sum[static_cast<std::size_t>(a)] += x[static_cast<std::size_t>(a)];
    }
    return sum;
}

// The area of the plane's section of the box [0, n] computed on its own:
// the points where the plane crosses the box's twelve edges, in order of
// their angle about their mean.
double BoxSectionArea(const Plane& plane, const Point& n)
{
    std::vector<Point> points = testsupport::BoxSection(plane, {0, 0, 0}, n);
    if (points.size() < 3) return 0.0;
    Point mean{0, 0, 0};
    for (const Point& p : points) {
        for (int a = 0; a < 3; ++a)
            mean[static_cast<std::size_t>(a)] += p[static_cast<std::size_t>(a)] / points.size();
    }
    // a basis of the plane
    const Point m = UnitNormal(plane);
    const Point u0 = std::fabs(m[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
    const Point u = Cross(m, u0);
    const Point v = Cross(m, u);
    std::sort(points.begin(), points.end(), [&](const Point& a, const Point& b) {
        return std::atan2(Dot(Sub(a, mean), v), Dot(Sub(a, mean), u)) <
               std::atan2(Dot(Sub(b, mean), v), Dot(Sub(b, mean), u));
    });
    const Point area = AreaVector(points);
    return 0.5 * std::sqrt(Dot(area, area));
}

struct SectionCase {
    std::string name;
    ElemType type;
    Point normal;
    double offset;
};

void PrintTo(const SectionCase& row, std::ostream* os) { *os << row.name; }

const SectionCase kSectionCases[] = {
    {"HexAcrossCells", ElemType::HEX, {1, 0, 0}, 1.5},
    {"HexThroughNodes", ElemType::HEX, {0, 1, 0}, 1.0},
    {"HexOblique", ElemType::HEX, {1, 2, 3}, 7.3},
    {"HexThroughDiagonals", ElemType::HEX, {1, 1, 0}, 2.0},
    {"TetAcrossCells", ElemType::TET, {0, 0, 1}, 0.5},
    {"TetOblique", ElemType::TET, {-1, 0.5, 2}, 1.1},
    {"TetThroughNodes", ElemType::TET, {1, 1, 1}, 3.0},
};

class GridSection : public testing::TestWithParam<SectionCase> {};

// The polygons cover the block's section exactly once: their areas add up
// to it, each is flat in the plane and turns with its normal, every side
// inside the block is the side of two polygons run through in opposite
// directions, and the sides used once are the outline of the outer faces.
TEST_P(GridSection, CoversTheBlocksSectionOnceAndClosesOnItsOutline)
{
    const SectionCase& row = GetParam();
    constexpr std::uint32_t nx = 3, ny = 4, nz = 2;
    const GridModel model(row.type, nx, ny, nz);
    const Plane plane = MakeTestPlane(row.normal, row.offset);
    const std::vector<double> distance = NodeDistances(*model.nodes, 1, plane);
    const Section section = CutElements(*model.elems, distance);
    ASSERT_EQ(section.PolygonNum() + 1, section.start.size());
    ASSERT_GT(section.PolygonNum(), 0u);

    double area = 0.0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> sides;  // corner keys
    std::map<std::array<double, 3>, std::uint32_t> keyOf;
    const auto key = [&](const Point& p) {
        // the same point from two elements is the same double, bit for bit
        return keyOf.try_emplace(p, static_cast<std::uint32_t>(keyOf.size())).first->second;
    };
    std::set<std::uint32_t> elementsSeen;
    for (std::uint32_t k = 0; k < section.PolygonNum(); ++k) {
        const std::vector<Point> corners = Corners(section, k, model);
        EXPECT_GE(corners.size(), 3u);
        EXPECT_LE(corners.size(), row.type == ElemType::HEX ? 6u : 4u);
        // one polygon an element: a HEX is not split
        EXPECT_TRUE(elementsSeen.insert(section.elements[k]).second) << section.elements[k];
        for (const Point& c : corners) EXPECT_NEAR(0.0, plane.Distance(c), 1e-12);
        const Point a = AreaVector(corners);
        EXPECT_GT(Dot(a, plane.normal), 0.0) << "polygon " << k << " turns against the normal";
        area += 0.5 * Dot(a, UnitNormal(plane));
        // the corners lie in the element's box
        const std::uint32_t* nodes = model.Nodes(section.elements[k]);
        Point lo = model.Position(nodes[0]);
        Point hi = lo;
        for (std::uint32_t m = 0; m < model.mesh.nodesPerElem; ++m) {
            for (std::size_t c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], model.Position(nodes[m])[c]);
                hi[c] = std::max(hi[c], model.Position(nodes[m])[c]);
            }
        }
        for (const Point& p : corners) {
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_GE(p[c], lo[c] - 1e-12);
                EXPECT_LE(p[c], hi[c] + 1e-12);
            }
        }
        for (std::size_t c = 0; c < corners.size(); ++c) {
            const std::uint32_t from = key(corners[c]);
            const std::uint32_t to = key(corners[(c + 1) % corners.size()]);
            if (from != to) ++sides[{from, to}];
        }
    }
    EXPECT_NEAR(BoxSectionArea(plane, {double(nx), double(ny), double(nz)}), area, 1e-9);

    // sides without a partner running the other way: the outline
    std::multiset<std::set<std::uint32_t>> open;
    for (const auto& [side, count] : sides) {
        EXPECT_EQ(1, count);
        if (sides.count({side.second, side.first}) == 0) open.insert({side.first, side.second});
    }
    const std::unique_ptr<field::CElemAry> boundary = model.elems->MakeBoundary();
    const std::uint32_t perFace = boundary->GetNodesPerElem();
    std::vector<std::uint32_t> faces(std::size_t{boundary->GetElemNum()} * perFace);
    for (std::uint32_t f = 0; f < boundary->GetElemNum(); ++f) {
        std::uint32_t count = 0;
        boundary->GetElemNodes(f, count, faces.data() + std::size_t{f} * perFace);
    }
    const std::vector<EdgePoint> outline = CutFaces(faces, boundary->GetNodesPerElem(), distance);
    std::multiset<std::set<std::uint32_t>> segments;
    for (std::size_t s = 0; s + 1 < outline.size(); s += 2) {
        const std::uint32_t a = key(model.At(outline[s]));
        const std::uint32_t b = key(model.At(outline[s + 1]));
        if (a != b) segments.insert({a, b});
    }
    EXPECT_EQ(open, segments);
}

INSTANTIATE_TEST_SUITE_P(Planes, GridSection, testing::ValuesIn(kSectionCases),
                         testsupport::CaseName{});

struct ElementCase {
    std::string name;
    Point normal;
    double offset;  // the plane normal . p = offset
    std::size_t corners;
    double area;
};

// The unit cube as one HEX: polygons of known shape, from a triangle to
// the regular hexagon, and planes through its nodes.
const ElementCase kElementCases[] = {
    {"Square", {0, 0, 1}, 0.25, 4, 1.0},
    {"Triangle", {1, 1, 1}, 0.5, 3, std::sqrt(3.0) / 8},
    {"Hexagon", {1, 1, 1}, 1.5, 6, 3 * std::sqrt(3.0) / 4},
    {"Pentagon", {2, 1, 1}, 2.5, 5, 0.0},
    {"ThroughAnEdgesNodes", {1, 1, 0}, 1.0, 4, std::sqrt(2.0)},
    {"TouchingACorner", {1, 1, 1}, 0.0, 0, 0.0},
    // a face in the plane is the section of the element on the negative side
    {"FaceInThePlaneAbove", {0, 0, 1}, 1.0, 4, 1.0},
    {"FaceInThePlaneBelow", {0, 0, 1}, 0.0, 0, 0.0},
    {"FaceInThePlaneTurned", {0, 0, -1}, 0.0, 4, 1.0},
};

void PrintTo(const ElementCase& row, std::ostream* os) { *os << row.name; }

class ElementSection : public testing::TestWithParam<ElementCase> {};

TEST_P(ElementSection, GivesThePolygonOfItsShape)
{
    const ElementCase& row = GetParam();
    const GridModel model(ElemType::HEX, 1, 1, 1);
    const Plane plane = MakeTestPlane(row.normal, row.offset);
    const Section section = CutElements(*model.elems, NodeDistances(*model.nodes, 1, plane));
    ASSERT_EQ(row.corners == 0 ? 0u : 1u, section.PolygonNum());
    if (row.corners == 0) return;
    const std::vector<Point> corners = Corners(section, 0, model);
    EXPECT_EQ(row.corners, corners.size());
    const double area = 0.5 * Dot(AreaVector(corners), UnitNormal(plane));
    EXPECT_NEAR(row.area > 0 ? row.area : BoxSectionArea(plane, {1, 1, 1}), area, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ElementSection, testing::ValuesIn(kElementCases),
                         testsupport::CaseName{});

// A node's distance that is not a number, or a node beyond the distances:
// the element is passed over; the others are cut.
TEST(SectionNodes, ElementsWithoutDistancesArePassedOver)
{
    const GridModel model(ElemType::HEX, 3, 1, 1);
    const Plane plane = MakeTestPlane({0, 0, 1}, 0.5);
    std::vector<double> distance = NodeDistances(*model.nodes, 1, plane);
    distance[0] = kNaN;  // a corner of cell 0
    Section section = CutElements(*model.elems, distance);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), section.elements);
    distance.resize(distance.size() - 1);  // the last node, a corner of cell 2
    section = CutElements(*model.elems, distance);
    EXPECT_EQ((std::vector<std::uint32_t>{1}), section.elements);
    // a surface array has no section of its own
    const auto quads = testsupport::MakeElems("QUAD", 4, {0, 1, 5, 4});
    EXPECT_EQ(0u, CutElements(*quads, distance).PolygonNum());
}

// Both elements of an edge meet it at the same point, whichever way round
// they name its nodes.
TEST(SectionNodes, CrossingPointIsTheSameFromEitherEnd)
{
    EXPECT_EQ((EdgePoint{3, 9, -1.0 / (-1.0 - 0.3)}), CrossingPoint(3, 9, -1.0, 0.3));
    EXPECT_EQ(CrossingPoint(3, 9, -1.0, 0.3), CrossingPoint(9, 3, 0.3, -1.0));
    // at a node: the node itself, from whichever edge
    EXPECT_EQ((EdgePoint{5, 5, 0.0}), CrossingPoint(5, 2, 0.0, -4.0));
    EXPECT_EQ((EdgePoint{5, 5, 0.0}), CrossingPoint(5, 7, 0.0, -4.0));
}

}  // namespace
