#include "snapshot/snapshot_args.h"

#include <charconv>
#include <string_view>

namespace {

// One side of WIDTHxHEIGHT: decimal digits only, 1 to kMaxSnapshotSide.
bool ParseSide(std::string_view text, int& side)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    int value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (code != std::errc() || end != text.data() + text.size()) return false;
    if (value < 1 || value > kMaxSnapshotSide) return false;
    side = value;
    return true;
}

bool ParseSize(std::string_view text, SnapshotOptions& options)
{
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return false;
    int width = 0;
    int height = 0;
    if (!ParseSide(text.substr(0, cross), width) || !ParseSide(text.substr(cross + 1), height))
        return false;
    options.width = width;
    options.height = height;
    return true;
}

}  // namespace

bool ParseSnapshotArgs(int argc, const char* const* argv, SnapshotOptions& options,
                       std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            options.help = true;
            return true;
        }
    }
    int positional = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--size" || arg.starts_with("--size="))) {
            std::string_view value;
            if (arg == "--size") {
                if (i + 1 >= argc) {
                    error = "--size needs WIDTHxHEIGHT";
                    return false;
                }
                value = argv[++i];
            } else {
                value = arg.substr(7);
            }
            if (!ParseSize(value, options)) {
                error = "bad size '" + std::string(value) + "' (WIDTHxHEIGHT, each 1 to " +
                        std::to_string(kMaxSnapshotSide) + ")";
                return false;
            }
        } else if (!optionsEnded && arg == "--timings") {
            options.timings = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        } else {
            if (arg.empty()) {
                error = "empty file name";
                return false;
            }
            if (positional == 0) options.modelPath = arg;
            if (positional == 1) options.outPath = arg;
            ++positional;
        }
    }
    if (positional != 2) {
        error = positional < 2 ? "MODEL and OUT.png are needed" : "too many arguments";
        return false;
    }
    return true;
}

const char* SnapshotUsageLine()
{
    return "usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n";
}

const char* SnapshotHelpText()
{
    return "usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n"
           "\n"
           "Draws the picture that quenmark shows for MODEL, without a display,\n"
           "and writes it to OUT.png as an 8-bit RGB PNG.\n"
           "\n"
           "  --size WIDTHxHEIGHT  picture size in pixels (default 400x400)\n"
           "  --timings            print the time of loading, scene, rendering and\n"
           "                       writing to standard error\n"
           "  --help               print this text\n";
}
