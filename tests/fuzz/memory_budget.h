// How much heap a model file may take while it is loaded and turned into
// the scene's geometry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

// A fixed part for the readers' first chunk and the small tables, plus a
// share per input byte. The densest legal files (HEX element lines of 18
// bytes, each giving up to 12 edges of two vertices in each of two edge
// drawers) need under a hundred bytes of heap per byte of file; the seeds
// and every fuzzer input seen so far stay below 70 KiB + 14 bytes per byte.
// A count that is trusted before it is checked needs far more.
constexpr std::int64_t MemoryBudget(std::size_t fileBytes)
{
    return (std::int64_t{256} << 10) + 128 * static_cast<std::int64_t>(fileBytes);
}

}  // namespace testsupport
