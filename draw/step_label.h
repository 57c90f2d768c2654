// The line that names the step of a result a picture shows, in the upper
// left corner, in the colour bar's font.
#pragma once

#include <string>
#include <vector>

class CStepLabel {
public:
    // Laid out for a window of width x height pixels: one cell of the font
    // (8 pixels, times the colour bar's scale in larger pictures) from the
    // left and the top.
    CStepLabel(std::string text, int width, int height);

    // Draws the text in black over whatever is there, in window pixels;
    // leaves the matrices and the depth test as it found them. Always true.
    bool Draw() const;

    const std::string& Text() const { return text; }
    int Scale() const { return scale; }
    // The lower left corner of the first cell, in window pixels (y up).
    int X() const { return x; }
    int Y() const { return y; }
    const std::vector<float>& InkQuads() const { return ink; }

private:
    std::string text;
    int width = 0;
    int height = 0;
    int scale = 1;
    int x = 0;
    int y = 0;
    std::vector<float> ink;
};
