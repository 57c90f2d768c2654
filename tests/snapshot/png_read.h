// Reading PNG files back in tests.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testsupport {

struct PngPicture {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;             // PNG_COLOR_TYPE_*
    std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes a pixel

    std::array<int, 3> At(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                               3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Reads an 8-bit RGB PNG; false with a reason in error when the file is
// missing, not a PNG, or of another format.
bool ReadPngRgb(const std::string& path, PngPicture& picture, std::string& error);

}  // namespace testsupport
