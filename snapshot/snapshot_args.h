// The command line of quenmark-snapshot.
#pragma once

#include <string>

struct SnapshotOptions {
    std::string modelPath;
    std::string outPath;
    int width = 400;  // the viewer's window size
    int height = 400;
    bool help = false;     // --help: print the usage text and stop
    bool timings = false;  // --timings: print the time of each phase to stderr
};

// The largest picture side accepted; the framebuffer may still refuse less.
inline constexpr int kMaxSnapshotSide = 16384;

// Reads "MODEL OUT.png [--size WIDTHxHEIGHT] [--timings]" (options may stand
// anywhere; "--help" wins over everything else). Returns false with a short
// reason in error when the command line is wrong.
bool ParseSnapshotArgs(int argc, const char* const* argv, SnapshotOptions& options,
                       std::string& error);

// The one-line usage and the full help text, each ending in a newline.
const char* SnapshotUsageLine();
const char* SnapshotHelpText();
