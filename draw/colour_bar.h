// The colour bar: the map as a vertical bar at the right side of the
// picture, with the values at its ends and two between, and the name of
// what is coloured above it.
#pragma once

#include <string>
#include <vector>

#include "draw/colour_map.h"

// What the bar shows.
struct ColourBarSpec {
    std::string title;  // "|displacement|", "temperature", "stress:2"
    double min = 0.0;   // the value at the bottom
    double max = 1.0;   // at the top
    ColourMap map = ColourMap::Viridis;
    bool noValue = false;  // add a swatch of the no-value colour below the bar
};

// An axis-aligned box of whole pixels, x0 <= x < x1 and y0 <= y < y1, in
// window pixels from the lower left corner (GL's window coordinates).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The whole pixels each pixel of the font takes in a picture of width x
// height pixels: 1, and one more for every 600 pixels of its smaller side.
int ColourBarScale(int width, int height);

// One line of text as laid out: its characters, the box of its cells.
struct BarText {
    std::string text;
    PixelBox box;
};

// The bar laid out for a window of width x height pixels. Everything lies
// in a strip along the right side, StripWidth() pixels wide, which the
// view's fit leaves free; text is in the 8 x 8 bitmap font, scaled by whole
// pixels in larger pictures. A window too small to hold the bar beside a
// model shows none (StripWidth() 0).
class CColourBar {
public:
    CColourBar(const ColourBarSpec& spec, int width, int height);

    // Draws the bar over whatever is there, in window pixels; leaves the
    // matrices and the depth test as it found them. Always true.
    bool Draw() const;

    bool Shown() const { return strip > 0; }
    int StripWidth() const { return strip; }
    int Scale() const { return scale; }
    const ColourBarSpec& Spec() const { return spec; }
    // The pixels of the map, entry 0 at the bottom row; a black frame of
    // Scale() pixels lies around it.
    const PixelBox& Bar() const { return bar; }
    // The labels from the minimum to the maximum, then the title, then the
    // no-value label when there is one.
    const std::vector<BarText>& Texts() const { return texts; }
    // The no-value swatch (empty box when there is none).
    const PixelBox& Swatch() const { return swatch; }
    // The entry that row y of the bar (Bar().y0 <= y < Bar().y1) shows: the
    // nearest texel at the row's centre.
    int EntryOfRow(int y) const;

    // The prepared arrays: black quads (frame, ticks and the text's pixels),
    // four corners of x and y each; the bar, a quad a row, with the texture
    // coordinate of the row's entry at its corners.
    const std::vector<float>& InkQuads() const { return ink; }
    const std::vector<float>& BarQuads() const { return barCorners; }
    const std::vector<float>& BarTexCoords() const { return barTexCoords; }

private:
    void AddInk(const PixelBox& box);
    void AddText(const std::string& text, int x, int y);

    ColourBarSpec spec;
    int width = 0;
    int height = 0;
    int scale = 1;
    int strip = 0;
    PixelBox bar;
    PixelBox swatch;
    std::vector<BarText> texts;
    std::vector<float> ink;
    std::vector<float> barCorners;
    std::vector<float> barTexCoords;
    std::vector<float> swatchCorners;
};

// The four labels of a bar from min to max at 0, 1/3, 2/3 and 1 of the way,
// with the fewest significant digits (3 at least) that tell them apart.
std::vector<std::string> BarLabels(double min, double max);
