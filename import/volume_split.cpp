#include "import/volume_split.h"

#include <algorithm>

namespace {

// The six turns of a prism that keep its orientation: the three rotations
// of its triangles, and each of them turned upside down. Row r gives, for
// every local corner of the turned prism, the corner of the original.
constexpr int kPrismTurns[6][6] = {
    {0, 1, 2, 3, 4, 5}, {1, 2, 0, 4, 5, 3}, {2, 0, 1, 5, 3, 4},
    {3, 5, 4, 0, 2, 1}, {4, 3, 5, 1, 0, 2}, {5, 4, 3, 2, 1, 0},
};

void Put(std::uint32_t*& out, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    *out++ = a;
    *out++ = b;
    *out++ = c;
    *out++ = d;
}

}  // namespace

void SplitPrism(const std::uint32_t* corners, std::uint32_t* tets)
{
    // Turn the prism so that its smallest node is corner 0: the diagonals
    // of the two quadrilaterals at corner 0 then run from it (to 4 and 5).
    const int smallest = static_cast<int>(std::min_element(corners, corners + 6) - corners);
    std::uint32_t v[6];
    for (int k = 0; k < 6; ++k) v[k] = corners[kPrismTurns[smallest][k]];
    // The third quadrilateral, 1 2 5 4, is cut through its smallest node:
    // along 1-5 when that is 1 or 5, along 2-4 otherwise.
    if (std::min(v[1], v[5]) < std::min(v[2], v[4])) {
        Put(tets, v[0], v[1], v[2], v[5]);
        Put(tets, v[0], v[1], v[5], v[4]);
    } else {
        Put(tets, v[0], v[1], v[2], v[4]);
        Put(tets, v[0], v[4], v[2], v[5]);
    }
    Put(tets, v[0], v[4], v[5], v[3]);
}

void SplitPyramid(const std::uint32_t* corners, std::uint32_t* tets)
{
    const std::uint32_t* v = corners;
    if (std::min(v[0], v[2]) < std::min(v[1], v[3])) {
        Put(tets, v[0], v[1], v[2], v[4]);
        Put(tets, v[0], v[2], v[3], v[4]);
    } else {
        Put(tets, v[1], v[2], v[3], v[4]);
        Put(tets, v[1], v[3], v[0], v[4]);
    }
}
