// The section of a box by a plane worked out on its own, for the tests of
// the cut: what the grids' sections are checked against.
#pragma once

#include <array>
#include <vector>

#include "scene/plane.h"

namespace testsupport {

// The points where plane crosses the twelve edges of the box [lo, hi], an
// edge whose ends lie on either side (one below 0, the other at 0 or
// above) giving one.
inline std::vector<std::array<double, 3>> BoxSection(const Plane& plane,
                                                     const std::array<double, 3>& lo,
                                                     const std::array<double, 3>& hi)
{
    using Point = std::array<double, 3>;
    std::vector<Point> points;
    const auto corner = [&](int m) {
        return Point{m & 1 ? hi[0] : lo[0], m & 2 ? hi[1] : lo[1], m & 4 ? hi[2] : lo[2]};
    };
    for (int c = 0; c < 8; ++c) {
        for (int a = 0; a < 3; ++a) {
            if (c & (1 << a)) continue;
            const Point p = corner(c);
            const Point q = corner(c | (1 << a));
            const double dp = plane.Distance(p);
            const double dq = plane.Distance(q);
            if ((dp < 0) == (dq < 0)) continue;
            const double t = dp / (dp - dq);
            points.push_back(
                {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])});
        }
    }
    return points;
}

}  // namespace testsupport
