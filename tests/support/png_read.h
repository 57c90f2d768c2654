// Reading PNG files back in tests.
#pragma once

#include <string>

#include "picture.h"

namespace testsupport {

// A picture read from a PNG file, with the format the file gave.
struct PngPicture : Picture {
    int bitDepth = 0;
    int colourType = -1;  // PNG_COLOR_TYPE_*
};

// Reads an 8-bit RGB PNG; false with a reason in error when the file is
// missing, not a PNG, or of another format.
bool ReadPngRgb(const std::string& path, PngPicture& picture, std::string& error);

}  // namespace testsupport
