#include "topology/elem_type.h"

#include <string>

#include "base/messages.h"

namespace {

constexpr std::int32_t kLineFaceSize[] = {1, 1};
constexpr std::int32_t kLineFaceNodes[] = {0, 1};

// Face j of a TRI is the side opposite local node j.
constexpr std::int32_t kTriFaceSize[] = {2, 2, 2};
constexpr std::int32_t kTriFaceNodes[] = {1, 2, 2, 0, 0, 1};

constexpr std::int32_t kQuadFaceSize[] = {2, 2, 2, 2};
constexpr std::int32_t kQuadFaceNodes[] = {0, 1, 1, 2, 2, 3, 3, 0};

// Face j of a TET is the triangle opposite local node j.
constexpr std::int32_t kTetFaceSize[] = {3, 3, 3, 3};
constexpr std::int32_t kTetFaceNodes[] = {1, 2, 3, 0, 3, 2, 0, 1, 3, 0, 2, 1};

// Nodes 0-3 form face 0, nodes 4-7 face 5; node 4 + k sits above node k.
constexpr std::int32_t kHexFaceSize[] = {4, 4, 4, 4, 4, 4};
constexpr std::int32_t kHexFaceNodes[] = {
    0, 3, 2, 1,  //
    0, 1, 5, 4,  //
    1, 2, 6, 5,  //
    2, 3, 7, 6,  //
    3, 0, 4, 7,  //
    4, 5, 6, 7,
};
constexpr std::int32_t kHexAdjCount[] = {3, 3, 3, 3, 3, 3, 3, 3};
constexpr std::int32_t kHexAdjNodes[] = {
    1, 3, 4,  //
    0, 2, 5,  //
    1, 3, 6,  //
    0, 2, 7,  //
    0, 5, 7,  //
    1, 4, 6,  //
    2, 5, 7,  //
    3, 4, 6,
};

}  // namespace

constexpr ElemTopology kElemTopology[kElemTypeCount] = {
    {1, 0, 0, nullptr, nullptr, 0, nullptr, nullptr},
    {2, 2, 1, kLineFaceSize, kLineFaceNodes, 0, nullptr, nullptr},
    {3, 3, 2, kTriFaceSize, kTriFaceNodes, 0, nullptr, nullptr},
    {4, 4, 2, kQuadFaceSize, kQuadFaceNodes, 0, nullptr, nullptr},
    {4, 4, 3, kTetFaceSize, kTetFaceNodes, 0, nullptr, nullptr},
    {8, 6, 4, kHexFaceSize, kHexFaceNodes, 3, kHexAdjCount, kHexAdjNodes},
};

// The largest counts bound every row, and HEX reaches each of them.
static_assert([] {
    bool bound = true;
    for (const ElemTopology& row : kElemTopology) {
        bound = bound && row.nodeCount <= kMaxNodeCount && row.faceCount <= kMaxFaceCount &&
                row.faceStride <= kMaxFaceStride;
    }
    const ElemTopology& hex = kElemTopology[static_cast<int>(ElemType::HEX)];
    return bound && hex.nodeCount == kMaxNodeCount && hex.faceCount == kMaxFaceCount &&
           hex.faceStride == kMaxFaceStride;
}());

const char* ElemTypeName(ElemType type)
{
    switch (type) {
    case ElemType::POINT: return "POINT";
    case ElemType::LINE: return "LINE";
    case ElemType::TRI: return "TRI";
    case ElemType::QUAD: return "QUAD";
    case ElemType::TET: return "TET";
    case ElemType::HEX: return "HEX";
    }
    return "";
}

bool ElemTypeFromName(std::string_view name, ElemType& type)
{
    static constexpr struct {
        std::string_view name;
        ElemType type;
    } kNames[] = {
        {"LINE", ElemType::LINE}, {"TRI", ElemType::TRI}, {"QUAD", ElemType::QUAD},
        {"TET", ElemType::TET},   {"HEX", ElemType::HEX}, {"POINT", ElemType::POINT},
    };
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

void UnknownElemType(std::string_view name)
{
    std::string what = "Not Implimented (Elem Type:";
    what += name;
    what += ")";
    field::FatalError(what);
}
