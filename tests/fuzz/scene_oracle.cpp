#include "scene_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "scene/scene.h"

namespace testsupport {

namespace {

using Rows = std::vector<std::uint32_t>;

// Borrows the topology table and the connectivity by reference, so both must outlive it and stay
// unchanged while it is in use.
struct Ary {
    const ElemTopology& topo;
    std::uint32_t elemNum;
    std::uint32_t perElem;
    const std::vector<std::uint32_t>& conn;

    // The connectivity is stored element by element: with perElem 4, local node 2 of element 3 is
    // conn[14]. Widening i first keeps the product from wrapping at 32 bits. Neither i nor k is
    // range-checked.
    std::uint32_t Node(std::uint32_t i, std::int32_t k) const
    {
        return conn[std::size_t{i} * perElem + static_cast<std::uint32_t>(k)];
    }
    // The face table reserves faceStride slots per face, of which the first faceSize[j] are read.
    // It holds local node numbers, which Node turns into the array's own.
    std::uint32_t FaceNode(std::uint32_t i, std::int32_t j, std::int32_t m) const
    {
        return Node(i, topo.faceNodes[j * topo.faceStride + m]);
    }
    bool Contains(std::uint32_t a, std::uint32_t node) const
    {
        for (std::uint32_t k = 0; k < perElem; ++k) {
            if (Node(a, static_cast<std::int32_t>(k)) == node) return true;
        }
        return false;
    }
};

// The element across face j of element i: the lowest other element that
// uses the face's first node and has a face all of whose nodes are nodes
// of face j.
std::int32_t Across(const Ary& ary, std::uint32_t i, std::int32_t j)
{
    std::vector<std::uint32_t> face;
    for (std::int32_t m = 0; m < ary.topo.faceSize[j]; ++m) face.push_back(ary.FaceNode(i, j, m));
    // Membership goes by node number alone, so the order and winding of the faces do not matter.
    // The test is one-way: a face with nodes 1, 1, 2 lies within a face 1, 2, 3, but not the other
    // way round.
    const auto inFace = [&](std::uint32_t node) {
        return std::find(face.begin(), face.end(), node) != face.end();
    };
    // Going upwards and returning at the first hit makes the lowest element win. If elements 0, 1
    // and 2 all share one face, 1 and 2 both get 0, while 0 gets 1.
    for (std::uint32_t a = 0; a < ary.elemNum; ++a) {
        // The element itself is skipped even when repeated nodes make two of its own faces match.
        if (a == i || !ary.Contains(a, face[0])) continue;
        for (std::int32_t l = 0; l < ary.topo.faceCount; ++l) {
            bool all = true;
            for (std::int32_t m = 0; m < ary.topo.faceSize[l]; ++m)
                all &= inFace(ary.FaceNode(a, l, m));
            if (all) return static_cast<std::int32_t>(a);
        }
    }
    // ReferenceEdges and ExpectedFaces both take -1 as the mark of a face on the boundary.
    return -1;
}

// The entry for face j of element i lands at i * faceCount + j, the layout in which MakeNeighbors
// is checked and the other reference functions look faces up.
std::vector<std::int32_t> ReferenceNeighbors(const Ary& ary)
{
    std::vector<std::int32_t> table;
    for (std::uint32_t i = 0; i < ary.elemNum; ++i) {
        for (std::int32_t j = 0; j < ary.topo.faceCount; ++j) table.push_back(Across(ary, i, j));
    }
    return table;
}

// The result is compared entry by entry, so the order of the pairs and the direction within each
// are part of what is expected, and each element type has its own rule for them.
std::vector<NodePair> ReferenceEdges(const Ary& ary, ElemType type,
                                     const std::vector<std::int32_t>& neighbors)
{
    std::vector<NodePair> edges;
    if (type == ElemType::TRI || type == ElemType::QUAD) {
        // sides k -> k + 1; the face across side k is k + 2 for TRI, k for QUAD
        const std::int32_t n = ary.topo.nodeCount;
        for (std::uint32_t i = 0; i < ary.elemNum; ++i) {
            for (std::int32_t k = 0; k < n; ++k) {
                const std::uint32_t a = ary.Node(i, k);
                const std::uint32_t b = ary.Node(i, (k + 1) % n);
                // For TRI, side 0 joins local nodes 0 and 1 and belongs to face 2, side 1 to face
                // 0 and side 2 to face 1.
                const std::int32_t face = type == ElemType::TRI ? (k + 2) % 3 : k;
                // Two elements that walk a shared side in opposite directions give (3,8) and
                // (8,3), and only the one with a > b is kept. A side without a neighbour is kept
                // whichever way it runs. Here n also serves as the number of faces per element,
                // since these types have as many sides as nodes.
                if (a > b || neighbors[std::size_t{i} * static_cast<std::uint32_t>(n) +
                                       static_cast<std::uint32_t>(face)] == -1) {
                    edges.push_back(NodePair{a, b});
                }
            }
        }
    } else if (type == ElemType::TET) {
        for (std::uint32_t i = 0; i < ary.elemNum; ++i) {
            for (std::int32_t k = 0; k < 4; ++k) {
                for (std::int32_t m = 0; m < 4; ++m) {
                    const std::uint32_t a = ary.Node(i, k);
                    const std::uint32_t b = ary.Node(i, m);
                    // Of the 16 combinations, a < b keeps each pair of different nodes in one
                    // direction only and drops pairs made of a repeated node.
                    if (a < b) edges.push_back(NodePair{a, b});
                }
            }
        }
        // Tetrahedra that share an edge each add it. Sorting by first, then second node brings the
        // copies together, which std::unique needs, and also sets the order expected.
        std::sort(edges.begin(), edges.end(), [](const NodePair& x, const NodePair& y) {
            return x.first != y.first ? x.first < y.first : x.second < y.second;
        });
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    } else if (type == ElemType::HEX) {
        // node by node; its corners by element, then local index; the
        // adjacency columns in order; each neighbour once
        std::uint32_t nodeNum = 0;
        // One past the highest node in use; an empty connectivity gives 0 and so no edges.
        for (std::uint32_t node : ary.conn) nodeNum = std::max(nodeNum, node + 1);
        for (std::uint32_t v = 0; v < nodeNum; ++v) {
            std::vector<std::uint32_t> found;
            for (std::uint32_t e = 0; e < ary.elemNum; ++e) {
                for (std::int32_t l = 0; l < 8; ++l) {
                    // There is no break after a match: a node that the element repeats is met at
                    // several corners, and each of them contributes its adjacent nodes.
                    if (ary.Node(e, l) != v) continue;
                    for (std::int32_t m = 0; m < ary.topo.adjCount[l]; ++m) {
                        const std::uint32_t nb =
                            ary.Node(e, ary.topo.adjNodes[l * ary.topo.adjStride + m]);
                        // Neighbours stay in the order they are first met and are not sorted. An
                        // edge whose two ends are the same node is dropped.
                        if (nb != v && std::find(found.begin(), found.end(), nb) == found.end()) {
                            found.push_back(nb);
                        }
                    }
                }
            }
            for (std::uint32_t nb : found) {
                // Keeping an edge only at its lower node lists it once, so the first nodes of the
                // pairs never decrease.
                if (v < nb) edges.push_back(NodePair{v, nb});
            }
        }
    }
    return edges;
}

std::string Pairs(const std::vector<NodePair>& edges)
{
    std::string text;
    // Only the first 12 pairs are written out, to keep the message short.
    for (std::size_t k = 0; k < edges.size() && k < 12; ++k) {
        text += '(';
        text += std::to_string(edges[k].first);
        text += ',';
        text += std::to_string(edges[k].second);
        text += ')';
    }
    if (edges.size() > 12) text += "...";
    return text;
}

// There is no tolerance, so a drawer has to reach the same rounded result as the arithmetic here.
// Two NaNs count as equal whatever their bits, and so do 0.0 and -0.0.
bool SameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)) || a == b;
}

// Coordinate c of a node: position, plus displacement where it has the
// component.
double Coordinate(const field::CNodeAry& nodes, std::uint32_t node, std::uint32_t pos,
                  const std::uint32_t* disp, std::int32_t c)
{
    double value = 0.0;
    nodes.GetValue(node, pos, c, value);
    // A displacement with fewer components than the position moves only those it has: with two
    // components on 3D positions, coordinate 2 stays at rest. A null disp asks for the undisplaced
    // shape. The variable must exist, as the result of FindVar is used unchecked.
    if (disp != nullptr && static_cast<std::int32_t>(nodes.FindVar(*disp)->compNum) > c) {
        double d = 0.0;
        nodes.GetValue(node, *disp, c, d);
        value += d;
    }
    return value;
}

// Whether every coordinate of a node's vertex is finite: the drawers leave
// out the faces and edges on a vertex that is not.
bool FiniteVertex(const field::CNodeAry& nodes, std::uint32_t node, std::uint32_t pos,
                  const std::uint32_t* disp)
{
    const auto dim = static_cast<std::int32_t>(nodes.FindVar(pos)->compNum);
    for (std::int32_t c = 0; c < dim; ++c) {
        // The sum is tested, not its parts, so a finite position and a finite displacement that
        // overflow to infinity together also rule the vertex out.
        if (!std::isfinite(Coordinate(nodes, node, pos, disp, c))) return false;
    }
    return true;
}

// A vertex as a drawer holds it: at the drawer's scale, measured from its
// origin.
double FromOrigin(double value, const CVertexArray& vertices, std::int32_t c)
{
    const double origin = vertices.origin[static_cast<std::size_t>(c)];
    const double scaled = std::ldexp(value, vertices.scaleExponent);
    return origin != 0.0 ? scaled - origin : scaled;
}

bool EdgeDrawerMatches(const CDrawerEdge* edgeDrawer, const std::vector<NodePair>& allEdges,
                       const field::CNodeAry& nodes, std::uint32_t pos, const std::uint32_t* disp,
                       const char* which, std::string& why)
{
    std::vector<NodePair> edges;
    for (const NodePair& edge : allEdges) {
        if (FiniteVertex(nodes, edge.first, pos, disp) &&
            FiniteVertex(nodes, edge.second, pos, disp)) {
            edges.push_back(edge);
        }
    }
    if (edgeDrawer == nullptr) {
        why = std::string(which) + " is missing";
        return false;
    }
    const CVertexArray& vertices = edgeDrawer->Vertices();
    const auto dim = static_cast<std::int32_t>(nodes.FindVar(pos)->compNum);
    if (edgeDrawer->EdgeNum() != edges.size() || vertices.vertexCount != 2 * edges.size() ||
        vertices.dim != dim) {
        why = std::string(which) + ": " + std::to_string(edgeDrawer->EdgeNum()) + " edges, " +
              std::to_string(edges.size()) + " expected";
        return false;
    }
    for (std::size_t k = 0; k < 2 * edges.size(); ++k) {
        const std::uint32_t node = k % 2 == 0 ? edges[k / 2].first : edges[k / 2].second;
        for (std::int32_t c = 0; c < dim; ++c) {
            const double expected = FromOrigin(Coordinate(nodes, node, pos, disp, c), vertices, c);
            if (!SameValue(vertices.coords[k * static_cast<std::size_t>(dim) +
                                           static_cast<std::size_t>(c)],
                           expected)) {
                why = std::string(which) + ": vertex " + std::to_string(k) + " is not node " +
                      std::to_string(node);
                return false;
            }
        }
    }
    return true;
}

// The faces the face drawer shows: the elements of a surface array, the
// faces without a neighbour of a volume array.
Rows ExpectedFaces(const Ary& ary, ElemType type, const std::vector<std::int32_t>& neighbors)
{
    // In a surface array each element is itself a face, so the connectivity already is the face
    // list and neighbours play no part.
    if (type == ElemType::TRI || type == ElemType::QUAD) return ary.conn;
    Rows faces;
    const auto faceCount = static_cast<std::uint32_t>(ary.topo.faceCount);
    for (std::uint32_t i = 0; i < ary.elemNum; ++i) {
        for (std::int32_t j = 0; j < ary.topo.faceCount; ++j) {
            if (neighbors[std::size_t{i} * faceCount + static_cast<std::uint32_t>(j)] != -1)
                continue;
            // Faces are appended without separators. The reader can split them again because the
            // faces of a type are all the same size, 3 nodes for TET and 4 for HEX.
            for (std::int32_t m = 0; m < ary.topo.faceSize[j]; ++m)
                faces.push_back(ary.FaceNode(i, j, m));
        }
    }
    return faces;
}

// Rows as compressed rows: N + 1 offsets and the entries, a row at a time.
struct FlatRows {
    // The leading 0 gives even an empty set of rows one offset. Adding {4,7}, {} and {2} leaves
    // start as 0, 2, 2, 3 and entries as 4, 7, 2.
    Rows start{0};
    Rows entries;

    void Add(const Rows& row)
    {
        entries.insert(entries.end(), row.begin(), row.end());
        start.push_back(static_cast<std::uint32_t>(entries.size()));
    }
};

// Whether make (MakeNodeElemIndex or MakeNodeGraph) builds the expected rows
// for nodeNum nodes: the offsets, the total and the entries. The offsets
// start out as a value the build must overwrite.
bool RowsMatch(const field::CElemAry_UNS& elemAry,
               bool (field::CElemAry_UNS::*make)(std::uint32_t, Rows&, std::uint32_t&, Rows&) const,
               std::uint32_t nodeNum, const FlatRows& expected)
{
    Rows start(std::size_t{nodeNum} + 1, 7);
    std::uint32_t total = 0;
    Rows entries;
    (elemAry.*make)(nodeNum, start, total, entries);
    return start == expected.start && entries == expected.entries &&
           total == expected.entries.size();
}

bool IndexAndGraphMatch(const field::CElemAry_UNS& elemAry, const Ary& ary, std::uint32_t nodeNum,
                        std::string& why)
{
    // node-to-element index: each node's elements, ascending, repeats kept
    std::vector<Rows> around(nodeNum);
    // Visiting the elements in ascending order leaves each row sorted without a sort. nodeNum must
    // exceed every node number in use, because around is indexed without a check.
    for (std::uint32_t i = 0; i < ary.elemNum; ++i) {
        for (std::uint32_t k = 0; k < ary.perElem; ++k) {
            around[ary.Node(i, static_cast<std::int32_t>(k))].push_back(i);
        }
    }
    FlatRows expectedIndex;
    for (const Rows& row : around) expectedIndex.Add(row);
    if (!RowsMatch(elemAry, &field::CElemAry_UNS::MakeNodeElemIndex, nodeNum, expectedIndex)) {
        why = "the node-to-element index differs";
        return false;
    }

    // node graph: the other nodes of each node's elements, ascending, once
    FlatRows expectedGraph;
    // A node that no element uses still gets an empty row, which repeats the previous offset.
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        Rows row;
        for (std::uint32_t e : around[v]) {
            for (std::uint32_t k = 0; k < ary.perElem; ++k) {
                const std::uint32_t u = ary.Node(e, static_cast<std::int32_t>(k));
                if (u != v) row.push_back(u);
            }
        }
        // Neighbours shared by several elements, or added twice through a repeated node, are
        // adjacent after the sort, so std::unique can remove them.
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        expectedGraph.Add(row);
    }
    if (!RowsMatch(elemAry, &field::CElemAry_UNS::MakeNodeGraph, nodeNum, expectedGraph)) {
        why = "the node graph differs";
        return false;
    }
    return true;
}

// Guards both public functions: the reference has rules for these four types only, and its cost
// limits the element count.
bool Checked(const field::CElemAry_UNS& elemAry)
{
    const ElemType type = elemAry.GetElemType();
    return elemAry.GetElemNum() <= kOracleMaxElems &&
           (type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
            type == ElemType::HEX);
}

Ary AryOf(const field::CElemAry_UNS& elemAry)
{
    return Ary{TopologyOf(elemAry.GetElemType()), elemAry.GetElemNum(), elemAry.GetNodesPerElem(),
               elemAry.GetConnectivity()};
}

// What the reference gives for one array, worked out once for the topology
// and the drawers.
struct Reference {
    std::vector<std::int32_t> neighbors;
    std::vector<NodePair> edges;
    Rows faces;  // ExpectedFaces
};

Reference ReferenceOf(const Ary& ary, ElemType type)
{
    Reference reference;
    // Must come first, as the next two calls read this table.
    reference.neighbors = ReferenceNeighbors(ary);
    reference.edges = ReferenceEdges(ary, type, reference.neighbors);
    reference.faces = ExpectedFaces(ary, type, reference.neighbors);
    return reference;
}

// TopologyMatchesReference of an array that Checked lets through.
bool TopologyMatches(const field::CElemAry_UNS& elemAry, const Ary& ary, const Reference& reference,
                     std::uint32_t nodeNum, std::string& why)
{
    const ElemType type = elemAry.GetElemType();
    if (!IndexAndGraphMatch(elemAry, ary, nodeNum, why)) return false;

    // neighbour table
    const std::vector<std::int32_t>& expectedNeighbors = reference.neighbors;
    // The fill value is neither an element number nor -1, so an entry that MakeNeighbors leaves
    // unwritten shows up as a difference.
    std::vector<std::int32_t> neighbors(expectedNeighbors.size(), -7);
    elemAry.MakeNeighbors(neighbors);
    const auto faceCount = static_cast<std::size_t>(ary.topo.faceCount);
    for (std::size_t k = 0; k < neighbors.size(); ++k) {
        if (neighbors[k] == expectedNeighbors[k]) continue;
        // The flat index is split back into its parts: with 4 faces per element, entry 9 is face 1
        // of element 2.
        why = "neighbour of face " + std::to_string(k % faceCount) + " of element " +
              std::to_string(k / faceCount) + " is " + std::to_string(neighbors[k]) +
              ", expected " + std::to_string(expectedNeighbors[k]);
        return false;
    }

    // the boundary of a volume array
    if (type == ElemType::TET || type == ElemType::HEX) {
        std::unique_ptr<field::CElemAry> boundary = elemAry.MakeBoundary();
        const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(boundary.get());
        // The connectivity is compared in order, so the sequence of the boundary faces and the
        // node order within each have to match as well. Tetrahedra must give triangles and
        // hexahedra quadrilaterals.
        if (uns == nullptr || uns->GetConnectivity() != reference.faces ||
            uns->GetElemType() != (type == ElemType::TET ? ElemType::TRI : ElemType::QUAD)) {
            why = "the boundary differs from the faces without a neighbour";
            return false;
        }
    }

    // edge list
    const std::vector<NodePair>& expectedEdges = reference.edges;
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    elemAry.MakeEdgeList(edgeNum, edges);
    // The separately reported count has to agree with the list's length, too.
    if (edges != expectedEdges || edgeNum != edges.size()) {
        why = "edges " + Pairs(edges) + ", expected " + Pairs(expectedEdges);
        return false;
    }
    return true;
}

}  // namespace

// nodeNum affects only the node-to-element index and the node graph; the neighbours, boundary and
// edges follow from the connectivity alone.
bool TopologyMatchesReference(const field::CElemAry_UNS& elemAry, std::uint32_t nodeNum,
                              std::string& why)
{
    if (!Checked(elemAry)) return true;
    const Ary ary = AryOf(elemAry);
    return TopologyMatches(elemAry, ary, ReferenceOf(ary, elemAry.GetElemType()), nodeNum, why);
}

bool SceneMatchesReference(const field::CNodeAry& nodes, const field::CElemAry_UNS& elemAry,
                           const ViewSettings& view, const Scene& scene, std::string& why)
{
    if (!Checked(elemAry)) return true;
    const ElemType type = elemAry.GetElemType();
    const Ary ary = AryOf(elemAry);
    const Reference reference = ReferenceOf(ary, type);
    if (!TopologyMatches(elemAry, ary, reference, elemAry.GetNodeNum(), why)) return false;
    const std::uint32_t nodesPerFace = type == ElemType::TRI || type == ElemType::TET ? 3 : 4;
    const auto pos = static_cast<std::uint32_t>(view.posVarId);
    const auto disp = static_cast<std::uint32_t>(view.dispVarId);
    // the faces whose displaced vertices are all finite
    Rows expectedFaces;
    for (std::size_t f = 0; f + nodesPerFace <= reference.faces.size(); f += nodesPerFace) {
        bool finite = true;
        for (std::uint32_t m = 0; m < nodesPerFace; ++m) {
            finite = finite && FiniteVertex(nodes, reference.faces[f + m], pos, &disp);
        }
        if (finite) {
            expectedFaces.insert(expectedFaces.end(), reference.faces.begin() + f,
                                 reference.faces.begin() + f + nodesPerFace);
        }
    }

    if (scene.arrays.size() != 1 || scene.arrays[0].elems != &elemAry) {
        why = "the scene holds " + std::to_string(scene.arrays.size()) + " arrays";
        return false;
    }
    const ArrayLayers& layers = scene.arrays[0];
    const CDrawerFace* face = scene.surface.get();
    if (face == nullptr || face->NodesPerFace() != nodesPerFace ||
        face->Indices() != expectedFaces ||
        face->FaceNum() != expectedFaces.size() / nodesPerFace) {
        why = "the face drawer's faces differ from the expected faces";
        return false;
    }
    const auto dim = static_cast<std::int32_t>(nodes.FindVar(pos)->compNum);
    const CVertexArray& vertices = face->Vertices();
    if (vertices.vertexCount != static_cast<std::uint32_t>(nodes.GetNodeNum()) ||
        vertices.dim != dim) {
        why = "the face drawer has " + std::to_string(vertices.vertexCount) + " vertices";
        return false;
    }
    for (std::uint32_t v = 0; v < vertices.vertexCount; ++v) {
        for (std::int32_t c = 0; c < dim; ++c) {
            if (!SameValue(vertices.coords[std::size_t{v} * static_cast<std::size_t>(dim) +
                                           static_cast<std::size_t>(c)],
                           FromOrigin(Coordinate(nodes, v, pos, &disp, c), vertices, c))) {
                why = "face drawer vertex " + std::to_string(v) + " is not its node";
                return false;
            }
        }
    }
    return EdgeDrawerMatches(layers.Displaced(EdgeMode::Mesh), reference.edges, nodes, pos, &disp,
                             "the displaced edge drawer", why) &&
           EdgeDrawerMatches(layers.Rest(EdgeMode::Mesh), reference.edges, nodes, pos, nullptr,
                             "the rest edge drawer", why);
}

}  // namespace testsupport
