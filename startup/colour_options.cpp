#include "startup/colour_options.h"

#include "startup/camera_options.h"

void AddColourOptions(cli::CCommandLine& commandLine, ColourRequest& request)
{
    commandLine.AddValue("color-by", 0, "NAME[:K]",
                         "colour the surface by node variable NAME: its value,\n"
                         "its magnitude if it has several components, or\n"
                         "component K (from 1) with NAME:K",
                         [&request](const std::string& value, std::string& error) {
                             if (!value.empty()) {
                                 request.variable = value;
                                 return true;
                             }
                             error = "--color-by needs a node variable's name";
                             return false;
                         });
    commandLine.AddValue("range", 0, "MIN,MAX",
                         "the values the colour map spans (default: the least to the\n"
                         "greatest of the shown nodes); values beyond it take the end colours",
                         [&request](const std::string& value, std::string& error) {
                             const std::size_t comma = value.find(',');
                             double min = 0.0;
                             double max = 0.0;
                             if (comma == std::string::npos ||
                                 !ParseFiniteNumber(std::string_view(value).substr(0, comma),
                                                    min) ||
                                 !ParseFiniteNumber(std::string_view(value).substr(comma + 1),
                                                    max)) {
                                 error = "bad range '" + value + "' (MIN,MAX, two finite numbers)";
                                 return false;
                             }
                             if (!(min < max)) {
                                 error = "empty range '" + value + "' (MIN must be below MAX)";
                                 return false;
                             }
                             request.hasRange = true;
                             request.min = min;
                             request.max = max;
                             return true;
                         });
    commandLine.AddValue("colormap", 0, "MAP", "viridis (the default), coolwarm or gray",
                         [&request](const std::string& value, std::string& error) {
                             if (ParseColourMap(value, request.map)) {
                                 request.mapGiven = true;
                                 return true;
                             }
                             error = "bad colour map '" + value + "' (viridis, coolwarm or gray)";
                             return false;
                         });
}

std::string ColourOptionsProblem(const ColourRequest& request)
{
    if (!request.variable.empty()) return "";
    if (request.hasRange) return "--range needs --color-by";
    if (request.mapGiven) return "--colormap needs --color-by";
    return "";
}
