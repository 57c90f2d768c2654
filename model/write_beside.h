// Writing a file whole or not at all: a temporary file beside it, renamed
// over it once complete.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace field {

// Why WriteFileBeside did not put the file in place.
struct WriteFailure {
    enum class Stage {
        kCreate,  // no temporary file could be made in the target's folder
        kWrite,   // the writer, or the flush or close after it, failed
        kRename,  // the complete temporary file could not replace the target
    };
    Stage stage = Stage::kWrite;
    int error = 0;  // errno of the failure, 0 when the writer gave none
    std::string
        text;  // a short reason, for example "cannot write the file: No space left on device"
};

// Writes into the stream it is given; false, with a short reason, when its
// own writing failed (the stream's error state is checked after it anyway).
using FileWriter = std::function<bool(std::FILE* file, std::string& reason)>;

// Writes path through write: into a new temporary file in path's folder
// (".<name>.XXXXXX", made by mkstemp, with the permissions a new file gets),
// flushed and closed, then renamed over path. True when path holds the
// whole file. Otherwise false with failure filled in, the temporary file
// removed and path as it was before.
bool WriteFileBeside(const std::string& path, const FileWriter& write, WriteFailure& failure);

}  // namespace field
