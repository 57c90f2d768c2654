// Large tables asked for in huge pages.
#pragma once

#include <cstddef>
#include <vector>

namespace field {

// Asks the system to back the whole 2 MiB pages in [p, p + bytes) with huge
// pages (transparent huge pages, on systems that give them on request; a
// no-op elsewhere). Memory touched for the first time then costs one page
// fault and one clearing per 2 MiB instead of per 4 KiB, which for tables
// of tens of megabytes is most of the time it takes to fill them. Nothing
// is asked for tables below 4 MiB.
void AdviseHugePages(const void* p, std::size_t bytes);

// Resizes an empty vector to n value-initialised elements, its memory
// advised for huge pages first: the vector's own zero-fill is the first
// touch of every page.
template <typename T>
void ResizeInHugePages(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    AdviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
}

}  // namespace field
