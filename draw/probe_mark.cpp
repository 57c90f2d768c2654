#include "draw/probe_mark.h"

#include <algorithm>

#include "draw/bitmap_font.h"

namespace {

void AddBox(std::vector<float>& quads, const PixelBox& box)
{
    const auto x0 = static_cast<float>(box.x0);
    const auto y0 = static_cast<float>(box.y0);
    const auto x1 = static_cast<float>(box.x1);
    const auto y1 = static_cast<float>(box.y1);
    quads.insert(quads.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
}

// The arms of the cross, in the font's pixels from its centre pixel.
constexpr int kArm = 4;

}  // namespace

CProbeMark::CProbeMark(int x, int y, const std::string& label, int scale, int widthIn, int heightIn)
    : width(widthIn), height(heightIn)
{
    // the cross's bars, scale pixels thick, through the pixel's square of
    // scale pixels
    const int half = scale / 2;
    const int arm = kArm * scale;
    const PixelBox across{x - half - arm, y - half, x - half + scale + arm, y - half + scale};
    const PixelBox up{x - half, y - half - arm, x - half + scale, y - half + scale + arm};
    cross = {across.x0 - scale, up.y0 - scale, across.x1 + scale, up.y1 + scale};
    for (const PixelBox& bar : {across, up}) {
        AddBox(white, {bar.x0 - scale, bar.y0 - scale, bar.x1 + scale, bar.y1 + scale});
    }
    for (const PixelBox& bar : {across, up}) AddBox(black, bar);

    // the label to the upper right, on a white box with a rim of one of the
    // font's pixels, or to the left; inside the picture either way
    const int cell = kGlyphSize * scale;
    const int textWidth = static_cast<int>(label.size()) * cell;
    const int boxWidth = textWidth + 2 * scale;
    const int boxHeight = cell + 2 * scale;
    int left = cross.x1 + scale;
    if (left + boxWidth > width) left = cross.x0 - scale - boxWidth;
    left = std::max(0, std::min(left, width - boxWidth));
    const int bottom = std::max(0, std::min(y + scale, height - boxHeight));
    labelBox = {left, bottom, left + boxWidth, bottom + boxHeight};
    AddBox(white, labelBox);
    AddTextQuads(label, left + scale, bottom + scale, scale, black);
}
