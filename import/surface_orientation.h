// Surface elements turned so that neighbours agree, as surface tools do.
//
// The viewer's edge rule draws a side shared by two surface elements once
// only when the two walk it in opposite directions, which holds where a
// surface is consistently oriented. Meshes written by others often mix
// orientations, so each element array is oriented here: across each
// connected patch (elements joined by sides that exactly two elements of
// the array share) every element is turned to agree with its neighbours,
// keeping the orientation most of the patch already has. An array is
// oriented by its own sides alone, as the viewer draws one array by its
// own neighbours: a side that a third element of another array also
// touches (a stiffener on a shell) still joins two elements of this one.
// A patch that no choice makes agree (a Moebius band) is left as it is,
// and so is every side that more than two elements of the array share:
// the patches meet there, and no orientation makes such a side drawn once.
#pragma once

#include <cstdint>
#include <vector>

struct SurfaceOrientation {
    std::uint64_t elements = 0;  // elements looked at
    std::uint64_t flipped = 0;   // turned over
    std::uint64_t nonOrientablePatches = 0;
    std::uint64_t nonOrientableElements = 0;  // in those patches, left as they were
    std::uint64_t nonManifoldSides = 0;       // sides of more than two elements
};

// Orients the elements of one array in place, nodesPerElem node numbers
// each (3 for triangles, 4 for quadrilaterals). An element is turned over
// by reversing its nodes after the first: (a, b, c) becomes (a, c, b),
// (a, b, c, d) becomes (a, d, c, b).
SurfaceOrientation OrientSurface(std::vector<std::uint32_t>& elems, int nodesPerElem);
