// The meshes and results the VTK tests write with VTK's own writers
// (vtk_writer_main.cpp, built with VTK) and then check the import against:
// plain tables, so that the tests know what was written without VTK.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vtkfixture {

// VTK's cell type numbers (vtkCellType.h).
enum CellType : int {
    kVertex = 1,
    kLine = 3,
    kTriangle = 5,
    kPolygon = 7,
    kPixel = 8,
    kQuad = 9,
    kTetra = 10,
    kVoxel = 11,
    kHexahedron = 12,
    kWedge = 13,
    kPyramid = 14,
    kQuadraticTriangle = 22,
    kQuadraticQuad = 23,
    kQuadraticTetra = 24,
    kQuadraticHexahedron = 25,
    kQuadraticWedge = 26,
    kQuadraticPyramid = 27,
    kBiquadraticQuad = 28,
    kTriquadraticHexahedron = 29,
    kPolyhedron = 42,
};

struct Cell {
    int type = 0;
    std::vector<std::int64_t> points;  // in VTK's order
    std::vector<std::int64_t> faces;   // a polyhedron's faces: count, then points, of each
    int block = 0;                     // Exodus: the element block
};

// An array of point data (one value set per point) or cell data, its
// values at every step given by Value.
struct Array {
    std::string name;
    int comps = 1;
    bool atPoints = true;
};

struct Mesh {
    std::vector<std::array<double, 3>> points;
    std::vector<Cell> cells;
    std::vector<Array> arrays;
    int steps = 1;
};

// Component c of array a at step s for point or cell i: every array,
// component, step and item apart, and short in decimal, so that a text
// file holds it exactly (array 1 is a small displacement).
double Value(int a, int i, int c, int s);

// One cell of every type VTK's readers give, each apart from the others
// and each with positive volume: the viewer's four types and their
// quadratic forms, pixel and voxel, wedge and pyramid and theirs, a vertex
// and a line, and a polygon and a polyhedron (left out by the importer).
// Point data temperature (1), displacement (3), stress (9); cell data
// material (1) and flux (3); two steps.
Mesh EveryCellType();

// The cells of EveryCellType that EnSight Gold has element types for (no
// pixel, voxel, biquadratic or triquadratic cell, polygon or polyhedron).
Mesh EnSightCells();

// Two element blocks sharing a face: a 2 x 1 x 1 HEX block (block 0) and
// two TET on top of it (block 1), with node data temperature and
// displacement and element data pressure over three steps.
Mesh TwoBlocks();

// What the importer keeps of a cell: its viewer type name ("TRI", "QUAD",
// "TET", "HEX", "POINT", "LINE"; "" when left out), its corners in Gmsh's
// order (the cell's points), and how many TET it becomes ("split": 0 when
// it is kept whole).
struct Kept {
    std::string type;
    std::vector<std::int64_t> corners;
    int split = 0;
};
Kept KeptOf(const Cell& cell);

// The Gmsh element type number of a cell type (for the same mesh written
// as a .msh file; 0: none), and the points in Gmsh's order.
int GmshTypeOf(int type);
std::vector<std::int64_t> GmshOrder(const Cell& cell);

// The same mesh as a .msh 2.2 file: every point (tag = index + 1), every
// cell Gmsh has a type for (tag = cell index + 1) and each array as a node
// or element data view of its name with every step, step s at times[s].
std::string MshText(const Mesh& mesh, const std::vector<double>& times);

// The time of step s as the writers give it.
double TimeOf(int s);

}  // namespace vtkfixture
