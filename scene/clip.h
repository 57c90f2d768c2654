// The crinkle clip: the elements whose centroid lies on one side of a
// plane are taken away whole, and the elements left are drawn as an
// element array of their own, with their own outer surface and edges, so
// that the cut shows whole elements. No OpenGL here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/elem_ary.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"
#include "scene/plane.h"
#include "topology/elem_table.h"

// The side of the plane whose elements a clip keeps.
enum class KeptSide { Negative, Positive };

// A clip: the plane and the side kept. By default the elements on the
// positive side (where the normal points) are taken away.
struct Clip {
    Plane plane;
    KeptSide keep = KeptSide::Negative;

    friend bool operator==(const Clip&, const Clip&) = default;
};

// The distance from the plane of every node's rest position (the position
// variable posVarId; a position of two components has z 0): one per node,
// NaN where the position is not finite. A missing or unusable position
// variable ends the run as the drawers' do.
std::vector<double> NodeDistances(const field::CNodeAry& nodes, std::uint32_t posVarId,
                                  const Plane& plane);

// The elements of elems that a clip keeps, ascending, given the distances
// of the nodes (NodeDistances). An element's centroid lies at the mean of
// its nodes' distances: Negative keeps the elements whose centroid lies on
// the plane or below it (at most 0), Positive those above it, so that the
// two sides part the elements between them. An element with a node beyond
// distance, or whose centroid's distance is not finite, lies on neither
// side and is kept by neither.
std::vector<std::uint32_t> KeptElements(const field::CElemAry& elems,
                                        const std::vector<double>& distance, KeptSide keep);

// The elements kept, in their order, as an element array of the same type
// and node numbers.
std::unique_ptr<field::CElemAry_UNS> KeptArray(const field::CElemAry& elems,
                                               const std::vector<std::uint32_t>& kept);

// The sides of the outer faces of a part of a TET or HEX mesh (faces, as
// CClipper::OuterFaces gives them: a closed surface whose every side two
// faces walk in opposite directions), each once, from the face that walks
// it from its smaller node to its larger, in face order: one walk, no
// search. Where four faces meet at a side (two cells touching along an
// edge alone), it comes twice.
std::vector<NodePair> ClosedSurfaceSides(const field::topology::OwnedElemTable& faces);

// The clip of one element array as a plane moves: the array's face
// neighbours found once, then for every plane the elements kept, their
// marks and their outer faces from the neighbours (BoundaryOfKept), one
// walk over the elements each, as a table of the kept elements alone would
// give them. The array must outlive the clipper.
class CClipper {
public:
    explicit CClipper(const field::CElemAry& elems);

    // The elements kept at the nodes' distances (NodeDistances) for keep,
    // and for a TET or HEX array their outer faces; a TRI or QUAD array's
    // outer faces are its kept elements themselves.
    void Cut(const std::vector<double>& distance, KeptSide keep);

    const std::vector<std::uint32_t>& Kept() const { return kept; }
    const std::vector<std::uint8_t>& KeptMarks() const { return marks; }
    // TRI or QUAD faces by node numbers; empty for other types.
    const field::topology::OwnedElemTable& OuterFaces() const { return outer; }
    // The array as the topology reads it, and the array.
    const field::topology::ElemTable& Table() const { return table; }
    const field::CElemAry& Array() const { return elems; }

private:
    const field::CElemAry& elems;
    std::vector<std::uint32_t> copied;  // the connectivity, where the array keeps none to read
    field::topology::ElemTable table;
    std::vector<std::int32_t> neighbors;
    std::vector<std::uint32_t> kept;
    std::vector<std::uint8_t> marks;
    field::topology::OwnedElemTable outer;
};
