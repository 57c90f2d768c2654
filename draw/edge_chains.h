// Fewer, longer lines for a picture drawn while the camera moves: the
// edges that continue one another joined into chains, each chain drawn as
// the few segments that stay within a tolerance of it.
#pragma once

#include "draw/drawer_edge.h"
#include "draw/node_coords.h"

// The edges joined where they continue one another through a node (at an
// angle of more than 120 degrees, the straightest pairs first; a node of
// more than 8 edges joins none), each chain then drawn as the segments
// between the nodes that Douglas and Peucker's rule keeps for tolerance
// (model units, at the coordinates of coords): a straight grid line of a
// hundred edges becomes one segment, a curved one as many as it needs to
// stay within tolerance. An edge with a node that is not finite, or beyond
// the node array, is kept as it is (the edge drawer leaves it out or names
// it). Each segment once, first below second where they are the edges'.
DrawnEdges SimplifyChains(const DrawnEdges& edges, const CNodeCoords& coords, double tolerance);
