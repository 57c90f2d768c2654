// A captured picture and the colours of the viewer's three layers.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testsupport {

using Rgb = std::array<int, 3>;

inline constexpr Rgb kBackground = {51, 178, 255};  // (0.2, 0.7, 1.0)
inline constexpr Rgb kFace = {204, 204, 204};       // 0.8 grey
inline constexpr Rgb kEdge = {0, 0, 0};

// RGB8 pixels, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb At(int x, int y) const;
    // Whether the pixel is within a few levels of colour on every channel
    // (rasterisers round differently); false outside the picture.
    bool Is(int x, int y, const Rgb& colour) const;
    // Whether any pixel within radius of (x, y) has the colour.
    bool NearBy(int x, int y, int radius, const Rgb& colour) const;
    // Pixels of the colour in the whole picture.
    long Count(const Rgb& colour) const;
    // Writes tests/pictures/<name>.png in the build tree, for a person to
    // look at; false when it cannot (also in builds without libpng).
    bool Save(const std::string& name) const;

    bool operator==(const Picture&) const = default;
};

// The pixel at which model point (x, y) lands in a width x height window
// showing a region of halfHeight around (centerX, centerY) with aspect
// width / height.
std::array<int, 2> ToPixel(double x, double y, double centerX, double centerY, double halfHeight,
                           int width, int height);

std::string Describe(const Rgb& colour);

}  // namespace testsupport
