// The colour bar: the map as a vertical bar at the right side of the
// picture, with the values at its ends and round values between, and the
// name of what is coloured above it.
#pragma once

#include <cstddef>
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
// height: at least 1, one more for every 600 pixels of the smaller side,
// and enough that a digit (7 pixels of the font high) stands at least an
// eightieth of the height.
int ColourBarScale(int width, int height);

// One line of text as laid out: its characters, the box of its cells.
struct BarText {
    std::string text;
    PixelBox box;
};

// A value written beside the bar: where it stands (a fraction of the way
// from the bar's bottom to its top) and how it reads.
struct BarLabel {
    double at = 0.0;
    std::string text;

    friend bool operator==(const BarLabel&, const BarLabel&) = default;
};

// The bar laid out for a window of width x height pixels. Everything lies
// in a strip along the right side, StripWidth() pixels wide, which the
// view's fit leaves free and the scene is not drawn into; text is in the
// 8 x 8 bitmap font, scaled by whole pixels (ColourBarScale) so that it stays
// crisp. The strip is as wide as the labels need, wider for a long title
// up to a third of the width, past which the title is shortened with an
// ellipsis. A window too small to hold the bar beside a model shows none
// (StripWidth() 0).
class CColourBar {
public:
    CColourBar(const ColourBarSpec& spec, int width, int height);

    // Draws the bar over whatever is there, in window pixels; leaves the
    // matrices and the depth test as it found them. Always true.
    bool Draw() const;

    bool Shown() const { return strip > 0; }
    int StripWidth() const { return strip; }
    // The picture it was laid out for.
    int Width() const { return width; }
    int Height() const { return height; }
    int Scale() const { return scale; }
    const ColourBarSpec& Spec() const { return spec; }
    // The pixels of the map, entry 0 at the bottom row; a black frame of
    // Scale() pixels lies around it.
    const PixelBox& Bar() const { return bar; }
    // The labels from the minimum to the maximum (LabelNum() of them), then
    // the title, then the no-value label when there is one.
    const std::vector<BarText>& Texts() const { return texts; }
    std::size_t LabelNum() const { return labelNum; }
    const BarText& Title() const { return texts[labelNum]; }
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
    std::size_t labelNum = 0;
    PixelBox bar;
    PixelBox swatch;
    std::vector<BarText> texts;
    std::vector<float> ink;
    std::vector<float> barCorners;
    std::vector<float> barTexCoords;
    std::vector<float> swatchCorners;
};

// The labels of a bar from min to max (min below max) that is barHeight
// pixels high, with text cell pixels high, from the bottom up: both ends,
// and between them the multiples of a round step (1, 2 or 5 times a power
// of ten), as many as stand at least one and a half lines apart from each
// other and from the ends, at most five. The round values read exactly;
// the ends with the fewest significant digits (3 at least, and down to the
// step's last digit) that tell every label apart. Zero reads "0", never
// "-0".
std::vector<BarLabel> BarLabels(double min, double max, int barHeight, int cell);

// The labels' texts joined by ", ", as --info writes them.
std::string JoinedLabels(const std::vector<BarLabel>& labels);
