// Prisms and pyramids cut into tetrahedra, so that the viewer, which knows
// no such cells, keeps their volume.
//
// Every quadrilateral face is cut along the diagonal through its smallest
// node number. Two cells that share a quadrilateral face see the same four
// numbers and so cut it alike: the tetrahedra of a mesh of prisms and
// pyramids meet face to face (a conforming split). The tetrahedra keep the
// orientation of their cell: a cell whose corners Gmsh orders with positive
// volume gives tetrahedra of positive volume.
#pragma once

#include <cstdint>

inline constexpr int kPrismTets = 3;
inline constexpr int kPyramidTets = 2;

// corners: the six corners of a prism in Gmsh's order (the triangle 0, 1, 2
// and the triangle 3, 4, 5 above it, corner 3 over 0); tets receives three
// tetrahedra, four node numbers each.
void SplitPrism(const std::uint32_t* corners, std::uint32_t* tets);

// corners: the five corners of a pyramid in Gmsh's order (the base 0, 1, 2,
// 3 and the apex 4); tets receives two tetrahedra, four node numbers each.
void SplitPyramid(const std::uint32_t* corners, std::uint32_t* tets);
