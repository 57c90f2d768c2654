// How much heap a model file may take while it is loaded and turned into
// the scene's geometry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenmark_fuzz {

// A fixed part for the readers' buffers plus a share per input byte. The
// densest legal files (HEX element lines of 18 bytes, each giving 12 edges
// of two vertices in two edge drawers) need some hundred bytes of heap per
// byte of file; a count that is trusted before it is checked needs far more.
constexpr std::int64_t MemoryBudget(std::size_t fileBytes)
{
    return (std::int64_t{32} << 20) + 512 * static_cast<std::int64_t>(fileBytes);
}

}  // namespace quenmark_fuzz
