#include "picture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if QUENMARK_PICTURE_PNG
#include "picture/png_writer.h"
#endif

namespace testsupport {

// The caller keeps x and y inside the picture. With width 10, pixel (2, 1) starts at byte (1 * 10
// + 2) * 3 = 36.
Rgb Picture::At(int x, int y) const
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

bool Picture::Is(int x, int y, const Rgb& colour) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const Rgb pixel = At(x, y);
    for (int c = 0; c < 3; ++c) {
        if (std::abs(pixel[c] - colour[c]) > 3) return false;
    }
    return true;
}

bool Picture::NearBy(int x, int y, int radius, const Rgb& colour) const
{
    // The area is a square with its corners, so radius 1 tests 9 pixels; those outside the picture
    // never match.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (Is(x + dx, y + dy, colour)) return true;
        }
    }
    return false;
}

long Picture::Count(const Rgb& colour) const
{
    long count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) count += Is(x, y, colour) ? 1 : 0;
    }
    return count;
}

bool Picture::Save(const std::string& name) const
{
#if QUENMARK_PICTURE_PNG
    const std::filesystem::path folder =
        std::filesystem::path(QUENMARK_BINARY_DIR) / "tests" / "pictures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string error;
    return WritePngRgb((folder / (name + ".png")).string(), width, height, rgb, error);
#else
    (void)name;
    return false;
#endif
}

std::array<int, 2> ToPixel(double x, double y, double centerX, double centerY, double halfHeight,
                           int width, int height)
{
    // For a 200 x 100 window, centre (0, 0) and halfHeight 1, point (2, 1) gives px = 100 + 100 =
    // 200, one past the last column, and py = 50 - 50 = 0, because pixel rows count downwards.
    const double aspect = static_cast<double>(width) / height;
    const double px = width * 0.5 + (x - centerX) / (aspect * halfHeight) * width * 0.5;
    const double py = height * 0.5 - (y - centerY) / halfHeight * height * 0.5;
    return {static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))};
}

std::string Describe(const Rgb& colour)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", colour[0], colour[1], colour[2]);
    return text;
}

}  // namespace testsupport
