#include "draw/step_label.h"

#include <algorithm>
#include <utility>

#include "draw/bitmap_font.h"
#include "draw/colour_bar.h"

CStepLabel::CStepLabel(std::string textIn, int widthIn, int heightIn)
    : text(std::move(textIn)), width(widthIn), height(heightIn),
      scale(ColourBarScale(widthIn, heightIn))
{
    const int cell = kGlyphSize * scale;
    x = cell;
    y = height - 2 * cell;
    AddTextQuads(text, x, y, scale, ink);
}
