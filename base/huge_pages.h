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

// The memory of a CScratch; throws std::bad_alloc when the system has none.
void* MapScratch(std::size_t bytes);
void UnmapScratch(void* p, std::size_t bytes);

// A scratch table of n entries of T, not cleared, mapped from the system
// for itself and handed back when it goes: it never leaves a hole in the
// heap that the rest of the run keeps resident. Huge pages as above.
template <typename T>
class CScratch {
public:
    explicit CScratch(std::size_t n) : data_(static_cast<T*>(MapScratch(n * sizeof(T)))), n_(n) {}
    ~CScratch() { UnmapScratch(data_, n_ * sizeof(T)); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    T* data() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_;
    std::size_t n_;
};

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
