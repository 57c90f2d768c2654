#include "python/library_call.h"

namespace pyquenmark {

std::string LastErrorLine(std::string_view text)
{
    std::string last;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.starts_with(field::kErrorPrefix)) last = line;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return last;
}

}  // namespace pyquenmark
