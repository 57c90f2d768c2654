// The plane a clip or a slice cuts along, in the rest coordinates of the
// model, and its text as the command line writes it.
#pragma once

#include <array>
#include <string>

// The points p with normal . p = offset, kept as given: a plane through
// nodes stays exactly through them. The positive side is where Distance is
// above 0 (the side the normal points to).
struct Plane {
    std::array<double, 3> normal{0.0, 0.0, 1.0};
    double offset = 0.0;

    // normal . p - offset: the distance from the plane times the normal's
    // length.
    double Distance(const std::array<double, 3>& p) const
    {
        return normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] - offset;
    }
    double NormalLength() const;
    // The plane moved by step along its normal (towards the positive side
    // for a step above 0).
    Plane Moved(double step) const;

    friend bool operator==(const Plane&, const Plane&) = default;
};

// The plane NX x + NY y + NZ z = D. False, plane untouched, when a number
// is not finite or the normal is zero.
bool MakePlane(const std::array<double, 3>& normal, double offset, Plane& plane);

// "x=V", "y=V" or "z=V" for a plane whose normal is (1, 0, 0), (0, 1, 0)
// or (0, 0, 1), otherwise "NX,NY,NZ,D": each number in the fewest digits
// that read back as the same double, so that the text gives the same plane
// again.
std::string PlaneText(const Plane& plane);

// The shortest text of a double that reads back as the same value ("0.1",
// "2.5e-07", "-0" for minus zero).
std::string ShortestText(double value);
