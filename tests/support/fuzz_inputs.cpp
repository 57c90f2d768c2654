/*
 * Lists the model files directly inside two folders under the compiled-in source directory.
 */
#include "fuzz_inputs.h"

#include <algorithm>

namespace testsupport {

std::vector<std::filesystem::path> FuzzInputFiles()
{
    namespace fs = std::filesystem;
    const fs::path fuzz = fs::path(QUENMARK_SOURCE_DIR) / "tests" / "fuzz";
    std::vector<fs::path> files;
    for (const char* folder : {"corpus", "regressions"}) {
        // A missing folder throws here instead of passing as an empty one.
        for (const auto& entry : fs::directory_iterator(fuzz / folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".model") {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace testsupport
