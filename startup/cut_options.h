// The clip, slice and probe options that quenmark-snapshot and
// quenmark-view share.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "scene/scene.h"

// How the options stand in a usage line.
inline constexpr const char* kCutUsage =
    "[--clip PLANE] [--clip-keep SIDE] [--slice PLANE] [--slice-only] [--probe X,Y,Z]";

// What the options ask for.
struct CutOptions {
    std::optional<Plane> clip;
    KeptSide keep = KeptSide::Negative;
    bool keepGiven = false;  // --clip-keep was given
    std::optional<Plane> slice;
    bool sliceOnly = false;
    // --probe X,Y,Z: the drawn point nearest to it is probed.
    std::optional<std::array<double, 3>> probe;

    // The clip and the slice asked for.
    CutRequest Request() const;
};

// PLANE as the options take it: x=V, y=V or z=V (the plane normal to that
// axis through V), or NX,NY,NZ,D (the plane NX x + NY y + NZ z = D); every
// number finite and the normal not zero. False with the reason in error.
bool ParsePlane(std::string_view text, Plane& plane, std::string& error);

// X,Y,Z: three finite numbers.
bool ParsePoint(std::string_view text, std::array<double, 3>& point);

// --clip PLANE, --clip-keep negative|positive, --slice PLANE, --slice-only
// and --probe X,Y,Z, each written into options as it is read; a bad value
// is a command-line error.
void AddCutOptions(cli::CCommandLine& commandLine, CutOptions& options);

// After the options are read: why they do not go together ("--clip-keep
// needs --clip"), or empty.
std::string CutOptionsProblem(const CutOptions& options);
