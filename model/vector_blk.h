// A block vector: blkNum blocks of blkSize doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "base/huge_pages.h"

namespace ls {

// Value j of block i stands at i * blkSize + j. The node block reader keeps
// one node row per block here until the values enter the node array.
class CVector_Blk {
public:
    // The values start at 0; a large block is held in huge pages, since it
    // is filled right after.
    CVector_Blk(std::uint32_t blkSizeIn, std::uint32_t blkNumIn)
        : blkSize(blkSizeIn), blkNum(blkNumIn)
    {
        field::ResizeInHugePages(values, std::size_t{blkSizeIn} * blkNumIn);
    }
    virtual ~CVector_Blk() = default;

    double& At(std::uint32_t block, std::uint32_t j)
    {
        return values[std::size_t{block} * blkSize + j];
    }
    double At(std::uint32_t block, std::uint32_t j) const
    {
        return values[std::size_t{block} * blkSize + j];
    }

    std::uint32_t blkSize;
    std::uint32_t blkNum;
    std::vector<double> values;
};

}  // namespace ls
