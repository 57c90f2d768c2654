// The node and element counts an input declares, read from its private
// copy by this program's own scanner, so that a file cut short, which some
// Gmsh readers take in part without a word, is told from a whole one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/gmsh_process.h"
#include "import/input_file.h"

struct DeclaredCounts {
    bool countedFormat = false;  // the format declares counts (binary STL, not text STL)
    bool hasNodes = false;
    bool hasElements = false;
    std::uint64_t nodes = 0;     // nodes the file declares
    std::uint64_t elements = 0;  // elements of the kinds Gmsh makes elements of
    // Gmsh keeps every declared node (.msh 4 only: the other readers drop
    // nodes no element uses), so that its node count must reach nodes.
    bool gmshKeepsAllNodes = false;
    // Gmsh makes an element of every declared one (.msh, .vtk, .mesh), so
    // that its element count must reach elements.
    bool gmshMakesAllElements = false;
    // The file holds fewer rows than it declares; shortBy says what is missing.
    bool cutShort = false;
    std::string shortBy;
    // Nastran: the element cards Gmsh's reader does not read, by name.
    std::vector<std::pair<std::string, std::uint64_t>> unreadCards;
};

// The counts the file at path declares in the way of its format: .msh
// ($Nodes and $Elements, text or binary), legacy .vtk (POINTS, and CELLS or
// POLYGONS), Medit .mesh (Vertices and its element sections), .ply2 (its
// first two lines) and text .ply (its header), the last three with a check
// that every declared row is there; and binary .stl (its triangle count,
// checked against the file's size). Formats without counts (.unv, .bdf,
// .nas, text .stl, .p3d, .wrl), and files whose counts cannot be found,
// give none; a Nastran file gives the element cards Gmsh does not read.
// Read by VTK (library), a legacy .vtk counts every cell of every cell
// list, each of which VTK's reader makes a cell; the other formats of the
// VTK family give none here (their readers tell what they declare).
DeclaredCounts ScanDeclaredCounts(InputFormat format, const std::string& path,
                                  MeshLibrary library = MeshLibrary::kGmsh);
