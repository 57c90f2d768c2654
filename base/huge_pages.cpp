#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace field {

void AdviseHugePages(const void* p, std::size_t bytes)
{
    constexpr std::size_t kMinBytes = std::size_t{4} << 20;
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (p == nullptr || bytes < kMinBytes) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHuge - 1) / kHuge * kHuge;
    const std::uintptr_t last = (begin + bytes) / kHuge * kHuge;
    if (last <= first) return;
    // Only advice: where the system has no huge pages to give, the pages
    // stay small, and nothing else changes.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* MapScratch(std::size_t bytes)
{
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    AdviseHugePages(p, bytes);
    return p;
}

void UnmapScratch(void* p, std::size_t bytes)
{
    if (p != nullptr) munmap(p, bytes);
}

}  // namespace field
