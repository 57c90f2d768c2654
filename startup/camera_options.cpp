#include "startup/camera_options.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double kSmallestZoom = 1e-6;
constexpr double kLargestZoom = 1e6;

}  // namespace

bool ParseFiniteNumber(std::string_view text, double& value)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return false;
    double result = 0.0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (code != std::errc() || end != text.data() + text.size() || !std::isfinite(result)) {
        return false;
    }
    value = result;
    return true;
}

void AddCameraOptions(cli::CCommandLine& commandLine, CameraRequest& request)
{
    commandLine.AddValue("view", 0, "VIEW",
                         "look from the +x, -x, +y, -y, +z or -z side, or from iso\n"
                         "(along (1, 1, 1), +z up); default +z, the viewer's view",
                         [&request](const std::string& value, std::string& error) {
                             if (ParseStandardView(value, request.view)) return true;
                             error = "bad view '" + value + "' (+x, -x, +y, -y, +z, -z or iso)";
                             return false;
                         });
    const auto angle = [](double& target, const char* name) {
        return [&target, name](const std::string& value, std::string& error) {
            if (ParseFiniteNumber(value, target)) return true;
            error = "bad angle '" + value + "' for --" + name + " (degrees, a finite number)";
            return false;
        };
    };
    commandLine.AddValue("azimuth", 0, "DEG",
                         "then move the eye DEG degrees to the right around the model",
                         angle(request.azimuth, "azimuth"));
    commandLine.AddValue("elevation", 0, "DEG", "then move the eye DEG degrees up",
                         angle(request.elevation, "elevation"));
    commandLine.AddValue("zoom", 0, "F", "enlarge F times (below 1 shrinks); default 1",
                         [&request](const std::string& value, std::string& error) {
                             double zoom = 0.0;
                             if (ParseFiniteNumber(value, zoom) && zoom >= kSmallestZoom &&
                                 zoom <= kLargestZoom) {
                                 request.zoom = zoom;
                                 return true;
                             }
                             error = "bad zoom '" + value +
                                     "' (a factor from 0.000001 to 1000000; above 1 enlarges)";
                             return false;
                         });
}
