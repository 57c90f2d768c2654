#include "vtk_fixture.h"

#include <cstdio>
#include <utility>

namespace vtkfixture {

namespace {

using Point = std::array<double, 3>;

// The midpoint of points a and b of the list.
Point Mid(const std::vector<Point>& at, std::size_t a, std::size_t b)
{
    return {(at[a][0] + at[b][0]) / 2, (at[a][1] + at[b][1]) / 2, (at[a][2] + at[b][2]) / 2};
}

Point Centre(const std::vector<Point>& at, std::initializer_list<std::size_t> of)
{
    Point sum{0, 0, 0};
    for (std::size_t i : of)
        for (int a = 0; a < 3; ++a) sum[a] += at[i][a] / static_cast<double>(of.size());
    return sum;
}

// The points of a cell in VTK's order: its corners, then the nodes on the
// edges given (their midpoints), then any centres given.
std::vector<Point> WithMids(std::vector<Point> corners,
                            const std::vector<std::pair<std::size_t, std::size_t>>& edges)
{
    std::vector<Point> points = corners;
    for (const auto& [a, b] : edges) points.push_back(Mid(corners, a, b));
    return points;
}

const std::vector<Point> kTrianglePoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Point> kQuadPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Point> kTetraPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<Point> kHexPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// VTK's wedge: its first triangle turned away from the second
const std::vector<Point> kWedgePoints = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0},
                                         {0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
const std::vector<Point> kPyramidPoints = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};

const std::vector<std::pair<std::size_t, std::size_t>> kTriangleEdges = {{0, 1}, {1, 2}, {2, 0}};
const std::vector<std::pair<std::size_t, std::size_t>> kQuadEdges = {{0, 1},
                                                                     {1, 2},
                                                                     {2, 3},
                                                                     {3, 0}};
const std::vector<std::pair<std::size_t, std::size_t>> kTetraEdges = {{0, 1}, {1, 2}, {2, 0},
                                                                      {0, 3}, {1, 3}, {2, 3}};
const std::vector<std::pair<std::size_t, std::size_t>> kHexEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0},
                                                                    {4, 5}, {5, 6}, {6, 7}, {7, 4},
                                                                    {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const std::vector<std::pair<std::size_t, std::size_t>> kWedgeEdges = {{0, 1}, {1, 2}, {2, 0},
                                                                      {3, 4}, {4, 5}, {5, 3},
                                                                      {0, 3}, {1, 4}, {2, 5}};
const std::vector<std::pair<std::size_t, std::size_t>> kPyramidEdges = {{0, 1}, {1, 2}, {2, 3},
                                                                        {3, 0}, {0, 4}, {1, 4},
                                                                        {2, 4}, {3, 4}};

// The points of one cell of the type, in VTK's order, at the origin.
std::vector<Point> PointsOf(int type)
{
    switch (type) {
    case kVertex: return {{0, 0, 0}};
    case kLine: return {{0, 0, 0}, {1, 0, 0}};
    case kTriangle: return kTrianglePoints;
    case kQuad: return kQuadPoints;
    case kPixel: return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    case kTetra: return kTetraPoints;
    case kHexahedron: return kHexPoints;
    case kVoxel:
        return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    case kWedge: return kWedgePoints;
    case kPyramid: return kPyramidPoints;
    case kQuadraticTriangle: return WithMids(kTrianglePoints, kTriangleEdges);
    case kQuadraticQuad: return WithMids(kQuadPoints, kQuadEdges);
    case kBiquadraticQuad: {
        std::vector<Point> points = WithMids(kQuadPoints, kQuadEdges);
        points.push_back(Centre(kQuadPoints, {0, 1, 2, 3}));
        return points;
    }
    case kQuadraticTetra: return WithMids(kTetraPoints, kTetraEdges);
    case kQuadraticHexahedron: return WithMids(kHexPoints, kHexEdges);
    case kTriquadraticHexahedron: {
        std::vector<Point> points = WithMids(kHexPoints, kHexEdges);
        for (const auto& face : {std::initializer_list<std::size_t>{0, 3, 7, 4},
                                 {1, 2, 6, 5},
                                 {0, 1, 5, 4},
                                 {3, 2, 6, 7},
                                 {0, 1, 2, 3},
                                 {4, 5, 6, 7}})
            points.push_back(Centre(kHexPoints, face));
        points.push_back(Centre(kHexPoints, {0, 1, 2, 3, 4, 5, 6, 7}));
        return points;
    }
    case kQuadraticWedge: return WithMids(kWedgePoints, kWedgeEdges);
    case kQuadraticPyramid: return WithMids(kPyramidPoints, kPyramidEdges);
    case kPolygon: return {{0, 0, 0}, {1, 0, 0}, {1.5, 1, 0}, {0.5, 1.5, 0}, {-0.5, 1, 0}};
    case kPolyhedron: return kHexPoints;
    }
    return {};
}

}  // namespace

double Value(int a, int i, int c, int s)
{
    // the displacement: small, and (as every value) short enough in
    // decimal for the eleven digits of VTK's legacy text writer
    if (a == 1) return (i + 1) / 1024.0 + c / 8.0 + s / 16.0;
    return 1000.0 * a + 100.0 * s + 10.0 * c + 0.25 * i;
}

Mesh EveryCellType()
{
    Mesh mesh;
    int k = 0;
    for (int type : {kTriangle,
                     kQuad,
                     kTetra,
                     kHexahedron,
                     kWedge,
                     kPyramid,
                     kQuadraticTriangle,
                     kQuadraticQuad,
                     kBiquadraticQuad,
                     kQuadraticTetra,
                     kQuadraticHexahedron,
                     kTriquadraticHexahedron,
                     kQuadraticWedge,
                     kQuadraticPyramid,
                     kPixel,
                     kVoxel,
                     kVertex,
                     kLine,
                     kPolygon,
                     kPolyhedron}) {
        Cell cell;
        cell.type = type;
        for (const Point& p : PointsOf(type)) {
            cell.points.push_back(static_cast<std::int64_t>(mesh.points.size()));
            mesh.points.push_back({p[0] + 2.0 * (k % 5), p[1] + 2.0 * (k / 5), p[2]});
        }
        if (type == kPolyhedron) {
            const std::int64_t b = cell.points.front();
            cell.faces = {6,     4,     b + 0, b + 3, b + 2, b + 1, 4,     b + 4,
                          b + 5, b + 6, b + 7, 4,     b + 0, b + 1, b + 5, b + 4,
                          4,     b + 1, b + 2, b + 6, b + 5, 4,     b + 2, b + 3,
                          b + 7, b + 6, 4,     b + 3, b + 0, b + 4, b + 7};
        }
        mesh.cells.push_back(cell);
        ++k;
    }
    mesh.arrays = {{"temperature", 1, true},
                   {"displacement", 3, true},
                   {"stress", 9, true},
                   {"material", 1, false},
                   {"flux", 3, false}};
    mesh.steps = 2;
    return mesh;
}

Mesh EnSightCells()
{
    Mesh mesh = EveryCellType();
    std::erase_if(mesh.cells, [](const Cell& cell) {
        for (int type :
             {kPixel, kVoxel, kBiquadraticQuad, kTriquadraticHexahedron, kPolygon, kPolyhedron})
            if (cell.type == type) return true;
        return false;
    });
    return mesh;
}

Mesh TwoBlocks()
{
    Mesh mesh;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) mesh.points.push_back({double(x), double(y), double(z)});
    mesh.points.push_back({0.5, 0.5, 2.0});  // the apex over the first cube
    const auto at = [](int x, int y, int z) { return std::int64_t{x + 3 * y + 6 * z}; };
    for (int x = 0; x < 2; ++x)
        mesh.cells.push_back({kHexahedron,
                              {at(x, 0, 0), at(x + 1, 0, 0), at(x + 1, 1, 0), at(x, 1, 0),
                               at(x, 0, 1), at(x + 1, 0, 1), at(x + 1, 1, 1), at(x, 1, 1)},
                              {},
                              0});
    mesh.cells.push_back({kTetra, {at(0, 0, 1), at(1, 0, 1), at(1, 1, 1), 12}, {}, 1});
    mesh.cells.push_back({kTetra, {at(0, 0, 1), at(1, 1, 1), at(0, 1, 1), 12}, {}, 1});
    mesh.arrays = {{"temperature", 1, true}, {"displacement", 3, true}, {"pressure", 1, false}};
    mesh.steps = 3;
    return mesh;
}

Kept KeptOf(const Cell& cell)
{
    Kept kept;
    const auto take = [&](std::initializer_list<int> order) {
        for (int k : order) kept.corners.push_back(cell.points[static_cast<std::size_t>(k)]);
    };
    switch (cell.type) {
    case kVertex:
        kept.type = "POINT";
        take({0});
        break;
    case kLine:
        kept.type = "LINE";
        take({0, 1});
        break;
    case kTriangle:
    case kQuadraticTriangle:
        kept.type = "TRI";
        take({0, 1, 2});
        break;
    case kQuad:
    case kQuadraticQuad:
    case kBiquadraticQuad:
        kept.type = "QUAD";
        take({0, 1, 2, 3});
        break;
    case kPixel:
        kept.type = "QUAD";
        take({0, 1, 3, 2});
        break;
    case kTetra:
    case kQuadraticTetra:
        kept.type = "TET";
        take({0, 1, 2, 3});
        break;
    case kHexahedron:
    case kQuadraticHexahedron:
    case kTriquadraticHexahedron:
        kept.type = "HEX";
        take({0, 1, 2, 3, 4, 5, 6, 7});
        break;
    case kVoxel:
        kept.type = "HEX";
        take({0, 1, 3, 2, 4, 5, 7, 6});
        break;
    case kWedge:
    case kQuadraticWedge:
        kept.type = "TET";
        kept.split = 3;
        take({0, 2, 1, 3, 5, 4});
        break;
    case kPyramid:
    case kQuadraticPyramid:
        kept.type = "TET";
        kept.split = 2;
        take({0, 1, 2, 3, 4});
        break;
    default: break;
    }
    return kept;
}

int GmshTypeOf(int type)
{
    switch (type) {
    case kVertex: return 15;
    case kLine: return 1;
    case kTriangle: return 2;
    case kQuad:
    case kPixel: return 3;
    case kTetra: return 4;
    case kHexahedron:
    case kVoxel: return 5;
    case kWedge: return 6;
    case kPyramid: return 7;
    case kQuadraticTriangle: return 9;
    case kBiquadraticQuad: return 10;
    case kQuadraticTetra: return 11;
    case kTriquadraticHexahedron: return 12;
    case kQuadraticQuad: return 16;
    case kQuadraticHexahedron: return 17;
    // Gmsh 4.8 frees what it allocates for a 15-node prism's face closures
    // with the wrong delete (AddressSanitizer ends the reading): its
    // corners as a 6-node prism, which the importer keeps alike
    case kQuadraticWedge: return 6;
    case kQuadraticPyramid: return 19;
    }
    return 0;
}

std::vector<std::int64_t> GmshOrder(const Cell& cell)
{
    const Kept kept = KeptOf(cell);
    std::vector<std::int64_t> order = kept.corners;
    if (cell.type == kQuadraticWedge) return order;
    for (std::size_t k = order.size(); k < cell.points.size(); ++k) order.push_back(cell.points[k]);
    return order;
}

double TimeOf(int s) { return 0.5 * s; }

std::string MshText(const Mesh& mesh, const std::vector<double>& times)
{
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        return std::string(text);
    };
    std::string text = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" +
                       std::to_string(mesh.points.size()) + "\n";
    for (std::size_t p = 0; p < mesh.points.size(); ++p) {
        text += std::to_string(p + 1);
        for (double x : mesh.points[p]) {
            text += ' ';
            text += number(x);
        }
        text += "\n";
    }
    std::string elements;
    std::size_t written = 0;
    for (std::size_t c = 0; c < mesh.cells.size(); ++c) {
        const int type = GmshTypeOf(mesh.cells[c].type);
        if (type == 0) continue;
        ++written;
        elements += std::to_string(c + 1) + " " + std::to_string(type) + " 2 1 " +
                    std::to_string(mesh.cells[c].block + 1);
        for (std::int64_t p : GmshOrder(mesh.cells[c])) elements += " " + std::to_string(p + 1);
        elements += "\n";
    }
    text += "$EndNodes\n$Elements\n" + std::to_string(written) + "\n" + elements + "$EndElements\n";
    for (int s = 0; s < mesh.steps; ++s)
        for (std::size_t a = 0; a < mesh.arrays.size(); ++a) {
            const Array& array = mesh.arrays[a];
            const char* section = array.atPoints ? "NodeData" : "ElementData";
            std::string rows;
            std::size_t count = 0;
            const std::size_t items = array.atPoints ? mesh.points.size() : mesh.cells.size();
            for (std::size_t i = 0; i < items; ++i) {
                if (!array.atPoints && GmshTypeOf(mesh.cells[i].type) == 0) continue;
                ++count;
                rows += std::to_string(i + 1);
                for (int c = 0; c < array.comps; ++c) {
                    rows += ' ';
                    rows += number(Value(static_cast<int>(a), static_cast<int>(i), c, s));
                }
                rows += "\n";
            }
            // one string tag (the name), one real tag (the time), three integer
            // tags (the step, the components, the rows)
            for (const std::string& line :
                 {"$" + std::string(section), std::string("1"), "\"" + array.name + "\"",
                  std::string("1"), number(times[static_cast<std::size_t>(s)]), std::string("3"),
                  std::to_string(s), std::to_string(array.comps), std::to_string(count)}) {
                text += line;
                text += '\n';
            }
            text += rows;
            text += "$End";
            text += section;
            text += '\n';
        }
    return text;
}

}  // namespace vtkfixture
