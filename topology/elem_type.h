// Element type codes and the constant local topology of each type.
#pragma once

#include <cstdint>
#include <string_view>

// Element type code, written in an element block by its name.
enum class ElemType : std::int32_t { POINT = 0, LINE = 1, TRI = 2, QUAD = 3, TET = 4, HEX = 5 };

inline constexpr int kElemTypeCount = 6;

// Local topology of one element type. Face j has faceSize[j] local nodes,
// stored from j * faceStride on in faceNodes. Only HEX has adjacency lists:
// the adjCount[k] local nodes joined to local node k by an edge start at
// k * adjStride in adjNodes.
struct ElemTopology {
    std::int32_t nodeCount;
    std::int32_t faceCount;
    std::int32_t faceStride;
    const std::int32_t* faceSize;
    const std::int32_t* faceNodes;
    std::int32_t adjStride;
    const std::int32_t* adjCount;
    const std::int32_t* adjNodes;
};

// The rows of the table, indexed by type code.
extern const ElemTopology kElemTopology[kElemTypeCount];

// The largest counts of any row (HEX's), for tables sized at compile time:
// nodes of an element, faces of an element, nodes of a face (faceStride).
inline constexpr std::int32_t kMaxNodeCount = 8;
inline constexpr std::int32_t kMaxFaceCount = 6;
inline constexpr std::int32_t kMaxFaceStride = 4;

inline const ElemTopology& TopologyOf(ElemType type)
{
    return kElemTopology[static_cast<std::int32_t>(type)];
}

// True for the six codes above.
inline bool IsElemType(std::int32_t code) { return code >= 0 && code < kElemTypeCount; }

// The name of a type as an element block writes it ("POINT", "LINE", ...).
const char* ElemTypeName(ElemType type);

// Exact, case-sensitive match of a name against the type names, in the order
// LINE, TRI, QUAD, TET, HEX, POINT. Returns false when no name matches.
bool ElemTypeFromName(std::string_view name, ElemType& type);

// The fatal model error of a type name that matches no type: the line
// "Error!-->Not Implimented (Elem Type:" + name + ")".
[[noreturn]] void UnknownElemType(std::string_view name);
