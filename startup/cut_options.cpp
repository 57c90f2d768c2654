#include "startup/cut_options.h"

#include <vector>

#include "startup/camera_options.h"

namespace {

// The parts of text between its commas.
std::vector<std::string_view> SplitAtCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

const char* const kPlaneForms = "x=V, y=V, z=V or NX,NY,NZ,D, each a finite number";

}  // namespace

bool ParsePlane(std::string_view text, Plane& plane, std::string& error)
{
    const std::string quoted = "bad plane '" + std::string(text) + "' (";
    std::array<double, 3> normal{0.0, 0.0, 0.0};
    double offset = 0.0;
    if (text.size() >= 2 && text[1] == '=' &&
        (text[0] == 'x' || text[0] == 'y' || text[0] == 'z')) {
        if (!ParseFiniteNumber(text.substr(2), offset)) {
            error = quoted + kPlaneForms + ")";
            return false;
        }
        normal[static_cast<std::size_t>(text[0] - 'x')] = 1.0;
    } else {
        const std::vector<std::string_view> parts = SplitAtCommas(text);
        bool numbers = parts.size() == 4;
        for (std::size_t k = 0; numbers && k < 3; ++k) {
            numbers = ParseFiniteNumber(parts[k], normal[k]);
        }
        if (!numbers || !ParseFiniteNumber(parts[3], offset)) {
            error = quoted + kPlaneForms + ")";
            return false;
        }
    }
    if (normal == std::array<double, 3>{0.0, 0.0, 0.0}) {
        error = quoted + "its normal NX,NY,NZ is zero)";
        return false;
    }
    MakePlane(normal, offset, plane);
    return true;
}

bool ParsePoint(std::string_view text, std::array<double, 3>& point)
{
    const std::vector<std::string_view> parts = SplitAtCommas(text);
    if (parts.size() != 3) return false;
    std::array<double, 3> read{};
    for (std::size_t k = 0; k < 3; ++k) {
        if (!ParseFiniteNumber(parts[k], read[k])) return false;
    }
    point = read;
    return true;
}

CutRequest CutOptions::Request() const
{
    CutRequest request;
    if (clip) request.clip = Clip{*clip, keep};
    request.slice = slice;
    request.sliceOnly = sliceOnly;
    return request;
}

void AddCutOptions(cli::CCommandLine& commandLine, CutOptions& options)
{
    const auto plane = [](std::optional<Plane>& target) {
        return [&target](const std::string& value, std::string& error) {
            Plane read;
            if (!ParsePlane(value, read, error)) return false;
            target = read;
            return true;
        };
    };
    commandLine.AddValue("clip", 0, "PLANE",
                         "take away the elements whose centroid lies on the positive\n"
                         "side of PLANE (x=V, y=V, z=V or NX,NY,NZ,D for the plane\n"
                         "NX x + NY y + NZ z = D, in rest coordinates); the rest is\n"
                         "drawn whole, with its own surface and edges",
                         plane(options.clip));
    commandLine.AddValue("clip-keep", 0, "SIDE",
                         "the side of the clip's plane whose elements stay: negative\n"
                         "(the default) or positive",
                         [&options](const std::string& value, std::string& error) {
                             if (value == "positive") {
                                 options.keep = KeptSide::Positive;
                             } else if (value == "negative") {
                                 options.keep = KeptSide::Negative;
                             } else {
                                 error = "bad side '" + value +
                                         "' for --clip-keep (negative or positive)";
                                 return false;
                             }
                             options.keepGiven = true;
                             return true;
                         });
    commandLine.AddValue("slice", 0, "PLANE",
                         "draw the section of the volume elements by PLANE, coloured\n"
                         "as the surface, under the surface made half-transparent",
                         plane(options.slice));
    commandLine.AddFlag("slice-only", 0, "draw the section alone, without surfaces and edges",
                        [&options] { options.sliceOnly = true; });
    commandLine.AddValue("probe", 0, "X,Y,Z",
                         "tell on standard error the element, the nearest node and\n"
                         "every node variable at the drawn point nearest to X,Y,Z,\n"
                         "and mark it in the picture",
                         [&options](const std::string& value, std::string& error) {
                             std::array<double, 3> point{};
                             if (!ParsePoint(value, point)) {
                                 error = "bad point '" + value +
                                         "' for --probe (X,Y,Z, three finite numbers)";
                                 return false;
                             }
                             options.probe = point;
                             return true;
                         });
}

std::string CutOptionsProblem(const CutOptions& options)
{
    if (options.keepGiven && !options.clip) return "--clip-keep needs --clip";
    if (options.sliceOnly && !options.slice) return "--slice-only needs --slice";
    return "";
}
