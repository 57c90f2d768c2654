#include "scene/plane.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double Plane::NormalLength() const
{
    // scaled by the largest component, so that neither a tiny nor a huge
    // normal overflows on the way
    const double largest =
        std::max({std::fabs(normal[0]), std::fabs(normal[1]), std::fabs(normal[2])});
    if (largest == 0.0) return 0.0;
    const double x = normal[0] / largest;
    const double y = normal[1] / largest;
    const double z = normal[2] / largest;
    return largest * std::sqrt(x * x + y * y + z * z);
}

Plane Plane::Moved(double step) const
{
    Plane moved = *this;
    moved.offset += step * NormalLength();
    return moved;
}

bool MakePlane(const std::array<double, 3>& normal, double offset, Plane& plane)
{
    if (!std::isfinite(normal[0]) || !std::isfinite(normal[1]) || !std::isfinite(normal[2]) ||
        !std::isfinite(offset)) {
        return false;
    }
    if (normal[0] == 0.0 && normal[1] == 0.0 && normal[2] == 0.0) return false;
    plane.normal = normal;
    plane.offset = offset;
    return true;
}

std::string ShortestText(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string PlaneText(const Plane& plane)
{
    static constexpr const char* kAxes[] = {"x=", "y=", "z="};
    for (std::size_t a = 0; a < 3; ++a) {
        std::array<double, 3> axis{0.0, 0.0, 0.0};
        axis[a] = 1.0;
        if (plane.normal == axis) return kAxes[a] + ShortestText(plane.offset);
    }
    return ShortestText(plane.normal[0]) + "," + ShortestText(plane.normal[1]) + "," +
           ShortestText(plane.normal[2]) + "," + ShortestText(plane.offset);
}
