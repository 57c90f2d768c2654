// The quenmark-import program: a mesh file in, a model file out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "import/gmsh_process.h"
#include "topology/elem_type.h"

inline constexpr const char* kImportUsage =
    "usage: quenmark-import INPUT OUT.model [--show TYPE] [--displacement NAME] [--scale S] "
    "[--step N|last] [--fields A,B,...] [--cell-data average] [--memory-limit MB] "
    "[--time-limit S] [--verbose]\n";

// The largest --memory-limit (1 TiB) and --time-limit (about 11 days).
inline constexpr std::uint64_t kMostMemoryLimitMb = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMostTimeLimit = 1000000;

// The command line, checked.
struct ImportOptions {
    std::string input;
    std::string output;
    bool hasShow = false;
    ElemType show = ElemType::POINT;  // when hasShow
    std::string displacementName;     // empty: the first fitting view
    double scale = 1.0;
    std::int32_t step = kFirstStepWithValues;  // the time step of the views (--step)
    std::vector<std::string> fields;           // --fields: the views to keep (empty: all)
    bool cellDataAverage = false;              // --cell-data average
    std::uint64_t memoryLimitMb = 0;           // --memory-limit; 0: in proportion to the input
    unsigned timeLimit = 0;                    // --time-limit in seconds; 0: the same
    bool verbose = false;
    bool hasDisplacement = false;  // each option is taken once
    bool hasScale = false;
    bool hasStep = false;
    bool hasFields = false;
    bool hasCellData = false;
    bool hasMemoryLimit = false;
    bool hasTimeLimit = false;
};

// --step's value: a step number from 0 or "last"; false with the reason
// in error.
bool ParseStepOption(const std::string& value, std::int32_t& step, std::string& error);

// "INPUT OUT.model [--show TYPE] [--displacement NAME] [--scale S]
// [--step N|last] [--fields A,B,...] [--cell-data average] [--memory-limit MB]
// [--time-limit S] [--verbose]", the
// options anywhere, read into options (which must outlive the result).
cli::CCommandLine ImportCommandLine(ImportOptions& options);

// Runs the program: 0 written, 1 the input could not be imported or the
// output not written (an "Error!-->" line on standard output), 2 a wrong
// command line (one line and the usage on standard error).
int ImportMain(int argc, const char* const* argv);
