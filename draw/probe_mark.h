// The mark of a probed point in the picture: a small black cross at the
// point's pixel and a label beside it in the colour bar's font, black on a
// white box, drawn over everything in window pixels.
#pragma once

#include <string>
#include <vector>

#include "draw/colour_bar.h"

class CProbeMark {
public:
    // The mark of the pixel (x, y) (from the lower left corner, as GL's
    // window coordinates count; the pixel holding that point) with label,
    // the font scaled scale times, in a picture of width x height pixels:
    // the cross's arms four of the font's pixels long each way, one thick,
    // with a white rim one pixel of the font wide; the label to the upper
    // right of it, or to the left where the right side has no room, and
    // kept inside the picture.
    CProbeMark(int x, int y, const std::string& label, int scale, int width, int height);

    // Draws the mark over whatever is there; leaves the matrices and the
    // depth test as it found them. Always true.
    bool Draw() const;

    // The box around the cross (its rim included) and the label's white box.
    const PixelBox& Cross() const { return cross; }
    const PixelBox& LabelBox() const { return labelBox; }
    // Quads of four corners, x and y each: white (the rim and the label's
    // box), then black (the cross and the text's pixels).
    const std::vector<float>& WhiteQuads() const { return white; }
    const std::vector<float>& BlackQuads() const { return black; }

private:
    int width = 0;
    int height = 0;
    PixelBox cross;
    PixelBox labelBox;
    std::vector<float> white;
    std::vector<float> black;
};
