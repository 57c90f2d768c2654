// Pixel rows as glReadPixels gives them: the bottom row first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Turns the rows of a picture over in place, height rows of rowBytes bytes
// each: GL's bottom row first becomes a picture's top row first.
inline void TurnRowsOver(std::vector<unsigned char>& pixels, std::size_t rowBytes,
                         std::size_t height)
{
    if (height < 2) return;
    for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        const auto topRow = pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes);
        std::swap_ranges(topRow, topRow + static_cast<std::ptrdiff_t>(rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
    }
}
