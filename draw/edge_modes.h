// Which edges an edge layer draws: every edge of the mesh, those of its
// outer surface, its feature edges, or none.
#pragma once

#include <string_view>

#include "draw/drawer_edge.h"
#include "draw/node_coords.h"
#include "model/elem_ary.h"
#include "topology/elem_table.h"

enum class EdgeMode {
    Mesh,     // every edge of the elements (MakeEdgeList)
    Surface,  // the edges of the outer faces; of a TRI or QUAD array, every edge
    Feature,  // the outer faces' edges where two faces meet at more than the
              // feature angle, and those of one face alone or of three or more
    None,
};

inline constexpr int kEdgeModeCount = 4;

// "mesh", "surface", "feature" or "none"; false for anything else.
bool ParseEdgeMode(std::string_view text, EdgeMode& mode);
const char* EdgeModeName(EdgeMode mode);
// The mode after mode, in the order above, none followed by mesh.
EdgeMode NextEdgeMode(EdgeMode mode);

// The angle between two outer faces above which their common side is a
// feature edge, and at which a lit surface's normals split.
inline constexpr double kFeatureDegrees = 30.0;

// The outer faces of an element array as a TRI or QUAD table: the elements
// of a TRI or QUAD array (their first 3 or 4 nodes), the boundary faces of a
// TET or HEX array; none for other types. A face node beyond nodeNum ends
// the run with the face drawer's line.
field::topology::OwnedElemTable MakeOuterFaces(const field::CElemAry& elemAry,
                                               std::uint32_t nodeNum);

// The edges of mode (not None) of an element array: Mesh and, for a TRI or
// QUAD array, Surface are MakeDrawnEdges; Feature measures the angles of
// the faces at the coordinates of coords, so that the displaced shape and
// the rest shape each have their own. Each edge once, first below second
// for Surface and Feature.
// outerFaces: the array's outer faces (MakeOuterFaces) where the caller
// has them already.
DrawnEdges MakeModeEdges(const field::CElemAry& elemAry, EdgeMode mode, const CNodeCoords& coords,
                         const field::topology::OwnedElemTable* outerFaces = nullptr);
