// The normals of a lit surface: faces joined where they meet at a small
// angle, split where they meet at a larger one (a crease, a corner), so
// that flat parts look flat and curved ones smooth.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "draw/drawer_face.h"
#include "draw/vertex_array.h"

// The vertices of a lit surface over the faces of sets on vertices: one for
// each vertex and each group of the faces at it, a group being the faces
// reached across sides that exactly two faces share, that meet at no more
// than featureDegrees and whose walks agree (turned back along the side)
// or disagree consistently. from[k] is the vertex that lit vertex k stands
// for, normals its three components (the mean of the group's unit face
// normals, turned to the side of its own face's walk), and sets the faces
// on the lit vertices (their colouring orders empty).
struct SplitSurface {
    std::vector<std::uint32_t> from;
    std::vector<float> normals;
    std::vector<FaceSet> sets;
};

SplitSurface SplitNormals(const std::vector<FaceSet>& sets, const CVertexArray& vertices,
                          double featureDegrees);

// Whether the faces of set close up (every side between exactly two faces
// that walk it in opposite directions) and enclose a positive volume, so
// that they face outwards.
bool EnclosesPositiveVolume(const FaceSet& set, const CVertexArray& vertices);

// The unit normal of the polygon of count corners, by Newell's rule (the
// walk counter-clockwise seen from where it points), or (0, 0, 0) for a
// polygon without area (or with a coordinate that is not finite).
std::array<double, 3> PolygonNormal(const std::array<double, 3>* corners, std::uint32_t count);
// The same for the polygon on count vertex numbers of vertices.
std::array<double, 3> FaceNormal(const CVertexArray& vertices, const std::uint32_t* face,
                                 std::uint32_t count);
