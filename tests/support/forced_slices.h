// Parallel algorithms cut into a given number of slices, so that small test
// inputs exercise the slice borders and the putting together of slices.
#pragma once

#include "base/parallel.h"

namespace testsupport {

// While alive, field::SliceCount gives slices slices (fewer for fewer
// items), whatever the threads and sizes; the old setting comes back at
// the end.
class CForcedSlices {
public:
    explicit CForcedSlices(int slices) : previous(field::SetForcedSliceCount(slices)) {}
    ~CForcedSlices() { field::SetForcedSliceCount(previous); }
    CForcedSlices(const CForcedSlices&) = delete;
    CForcedSlices& operator=(const CForcedSlices&) = delete;

private:
    int previous;
};

}  // namespace testsupport
