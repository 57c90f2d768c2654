// Meshes read through the Gmsh library, converted to the viewer's element
// types with nodes numbered densely from 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/line_reader.h"
#include "import/gmsh_process.h"
#include "topology/elem_type.h"

// What the reader takes from the input besides the mesh.
struct MeshReadOptions {
    std::string displacementName;      // view to use; empty: the first fitting one
    double scale = 1.0;                // factor on the displacement
    std::optional<GmshLimits> limits;  // none: in proportion to the input's size
    // The time step of every view: a number from 0, kFirstStepWithValues
    // (each view's first step that holds values) or kLastStepWithValues.
    std::int32_t step = kFirstStepWithValues;
};

// One node variable carried over from a node data view: comps values per
// node, node after node; NaN where the view gives a node no value.
struct ImportedVar {
    std::string name;  // one word, unique in the model file
    std::uint32_t comps = 0;
    std::vector<double> values;
};

// The most values a node row may hold: it must fit a line of the model
// file (511 bytes with its newline) however long its numbers are written,
// 10 digits of node number and 24 characters and a space for each value.
inline constexpr std::uint32_t kMaxNodeRowValues =
    (field::CLineReader::kLineBufferSize - 2 - 10) / 25;
static_assert(kMaxNodeRowValues == 20);

// A mesh in the viewer's terms. Node i (0-based) has its position at
// positions[3 i ..] and its displacement at displacement[3 i ..]; the
// elements of type t are elems[t], elemNum[t] of them, each with the
// type's nodeCount node numbers.
struct ImportedMesh {
    std::vector<double> positions;
    std::vector<double> displacement;
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elems;
    std::array<std::uint32_t, kElemTypeCount> elemNum{};
    // After the position and the displacement, in the order of the views.
    std::vector<ImportedVar> vars;

    std::uint32_t NodeNum() const { return static_cast<std::uint32_t>(positions.size() / 3); }
};

// True for the types the viewer shows: TRI, QUAD, TET and HEX.
bool IsShownType(ElemType type);

// Reads the file through Gmsh (in a child process, on a private copy) into
// mesh, writing its report lines to standard output: what was read and
// kept, types reduced to their corners, split or left out, the surface
// orientation, the displacement used and the node variables. Nodes that
// no kept element uses are dropped; the others keep the order of their
// tags. Second-order elements are reduced to their corner nodes, prisms and
// pyramids split into tetrahedra; other types the viewer does not know are
// counted and left out. TRI and QUAD elements are oriented consistently.
// The displacement comes from the step options.step names of the view that
// gives it. Every node data view of 1, 3 or 9 components becomes a node
// variable at that step, while the node rows have room (kMaxNodeRowValues);
// the other views are listed as left out. False, after an "Error!-->" line,
// when the file cannot be read,
// holds fewer nodes or elements than it declares, holds no TRI, QUAD, TET
// or HEX element, or the displacement asked for is not there.
bool ReadGmshMesh(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh);
