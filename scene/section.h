// The exact section of volume elements by a plane: in every element the
// plane crosses, the polygon whose corners are the points where it crosses
// the element's edges, each a point of the edge and a share of the way
// along it, so that positions and node values are both interpolated
// linearly along the edges. A HEX is cut as the solid its faces bound, not
// split into tetrahedra first. No OpenGL here.
#pragma once

#include <cstdint>
#include <vector>

#include "model/elem_ary.h"

// The point (1 - t) * P(first) + t * P(second) of the edge between two
// nodes, first the smaller node number, for whatever P holds per node (a
// position, a value), 0 < t < 1; a point at a node is {node, node, 0}.
struct EdgePoint {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    double t = 0.0;

    friend bool operator==(const EdgePoint&, const EdgePoint&) = default;
};

// The point where the plane crosses the edge between nodes a and b, of
// distances da and db from it on either side (one below 0, the other at 0
// or above). Both elements of an edge get the same point, bit for bit.
EdgePoint CrossingPoint(std::uint32_t a, std::uint32_t b, double da, double db);

// Polygons, one after the other: polygon k has the corners points[start[k]]
// to points[start[k + 1] - 1], in order around it, and cuts element
// elements[k] of the array.
struct Section {
    std::vector<EdgePoint> points;
    std::vector<std::uint32_t> start{0};
    std::vector<std::uint32_t> elements;

    std::uint32_t PolygonNum() const { return static_cast<std::uint32_t>(elements.size()); }
};

// The section of a TET or HEX array by the plane the nodes' distances
// (distance, one per node, as NodeDistances gives them) are measured from;
// an empty one for other types. An element with nodes on both sides gives
// one polygon for every closed loop in which the plane crosses its faces
// (one for a convex element, three to six corners for a HEX): two corners
// follow each other where they are the crossings of one face. A node on the
// plane counts to the positive side, so that a face lying in the plane is
// the section of the element below it alone, and the section of a mesh has
// no holes and no overlaps; such a node is one corner, however many of its
// edges cross there, and an element that the plane touches along an edge
// or at a node alone has no polygon. Seen from the positive side the corners go
// counter-clockwise: the polygon's normal is the plane's. Elements are
// taken in their order; one with a node beyond distance or at a distance
// that is not finite is passed over.
Section CutElements(const field::CElemAry& elems, const std::vector<double>& distance);

// The segments where the plane crosses polygons of nodesPerFace nodes each
// (faces, polygon after polygon, every node below distance.size() or the
// polygon is passed over), two points a segment, by the same rule, without
// the segments of no length where the plane touches a polygon at a node:
// for the outer faces of an array, the outline of its section.
std::vector<EdgePoint> CutFaces(const std::vector<std::uint32_t>& faces, std::uint32_t nodesPerFace,
                                const std::vector<double>& distance);
