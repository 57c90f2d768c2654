// The quenmark-import program: a mesh file in, a model file out.
#pragma once

#include <string>

#include "model/elem_type.h"

inline constexpr const char* kImportUsage =
    "usage: quenmark-import INPUT OUT.model [--show TYPE] [--displacement NAME] [--scale S]";

// The command line, checked.
struct ImportOptions {
    std::string input;
    std::string output;
    bool hasShow = false;
    ElemType show = ElemType::POINT;  // when hasShow
    std::string displacementName;     // empty: the first fitting view
    double scale = 1.0;
};

// Parses the arguments after the program name. False with error set to
// what is wrong; help is set instead for --help or -h.
bool ParseImportArgs(int argc, const char* const* argv, ImportOptions& options, std::string& error,
                     bool& help);

// Runs the program: 0 written, 1 the input could not be imported or the
// output not written, 2 a usage error (an "Error!-->" line on standard
// output and the usage line on standard error).
int ImportMain(int argc, const char* const* argv);
