#include "draw/colour_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/bitmap_font.h"

namespace {

// The value a fraction t of the way from min to max, exact at both ends.
double ValueAt(double min, double max, double t)
{
    if (t <= 0.0) return min;
    if (t >= 1.0) return max;
    return min + (max - min) * t;
}

constexpr double kLabelPlaces[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
constexpr const char kNoValueText[] = "no value";

// Characters that fit in width pixels of cells of size cell.
int CharsIn(int width, int cell) { return width > 0 ? width / cell : 0; }

int TextWidth(const std::string& text, int cell) { return static_cast<int>(text.size()) * cell; }

}  // namespace

int ColourBarScale(int width, int height) { return std::max(1, std::min(width, height) / 600); }

std::vector<std::string> BarLabels(double min, double max)
{
    std::vector<std::string> labels(std::size(kLabelPlaces));
    for (int digits = 3; digits <= 17; ++digits) {
        for (std::size_t k = 0; k < labels.size(); ++k) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", digits, ValueAt(min, max, kLabelPlaces[k]));
            labels[k] = text;
        }
        bool distinct = true;
        for (std::size_t k = 1; k < labels.size(); ++k)
            distinct = distinct && labels[k] != labels[k - 1];
        if (distinct || min == max) break;
    }
    return labels;
}

CColourBar::CColourBar(const ColourBarSpec& specIn, int widthIn, int heightIn)
    : spec(specIn), width(widthIn), height(heightIn)
{
    // whole-pixel text: 8 pixels a character up to 600-pixel pictures, then
    // one more for every 600
    scale = ColourBarScale(width, height);
    const int cell = kGlyphSize * scale;
    const int barWidth = 2 * cell;
    const int tick = cell / 2;
    const int gap = 2 * scale;
    const int margin = cell;

    const std::vector<std::string> labels = BarLabels(spec.min, spec.max);
    int labelWidth = 0;
    for (const std::string& label : labels)
        labelWidth = std::max(labelWidth, TextWidth(label, cell));
    // gap to the model, frame, bar, frame, tick, gap, labels, margin
    int needed = margin + scale + barWidth + scale + tick + gap + labelWidth + margin;
    if (spec.noValue) {
        needed =
            std::max(needed, margin + scale + cell + gap + TextWidth(kNoValueText, cell) + margin);
    }
    // the bar takes at most two fifths of the width and needs room for its
    // labels, title and swatch above and below it
    const int widest = width * 2 / 5;
    if (needed > widest || height < 14 * cell) return;
    const std::string titleText = spec.title;
    const int titleRoom =
        std::min(widest, std::max(needed, 2 * margin + TextWidth(titleText, cell)));
    strip = titleRoom;

    const int left = width - strip + margin;
    bar = {left + scale, height / 6, left + scale + barWidth, height - height / 6};
    // the frame around the bar
    AddInk({bar.x0 - scale, bar.y0 - scale, bar.x1 + scale, bar.y0});
    AddInk({bar.x0 - scale, bar.y1, bar.x1 + scale, bar.y1 + scale});
    AddInk({bar.x0 - scale, bar.y0, bar.x0, bar.y1});
    AddInk({bar.x1, bar.y0, bar.x1 + scale, bar.y1});

    // ticks and labels, each label centred on its tick
    const int textLeft = bar.x1 + scale + tick + gap;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int y = bar.y0 + static_cast<int>(std::lround(kLabelPlaces[k] * bar.Height()));
        const int tickY = std::min(y, bar.y1 - scale);
        AddInk({bar.x1 + scale, tickY, bar.x1 + scale + tick, tickY + scale});
        AddText(labels[k], textLeft, y - cell / 2);
    }

    // the title above the bar, cut to the strip
    std::string title = titleText;
    const int titleChars = CharsIn(strip - 2 * margin, cell);
    if (static_cast<int>(title.size()) > titleChars) {
        title = titleChars > 2 ? title.substr(0, static_cast<std::size_t>(titleChars - 2)) + ".."
                               : title.substr(0, static_cast<std::size_t>(std::max(titleChars, 0)));
    }
    AddText(title, bar.x0 - scale, bar.y1 + scale + cell);

    if (spec.noValue) {
        swatch = {bar.x0, bar.y0 - 2 * cell, bar.x0 + cell, bar.y0 - cell};
        AddText(kNoValueText, swatch.x1 + gap, swatch.y0);
        swatchCorners = {static_cast<float>(swatch.x0), static_cast<float>(swatch.y0),
                         static_cast<float>(swatch.x1), static_cast<float>(swatch.y0),
                         static_cast<float>(swatch.x1), static_cast<float>(swatch.y1),
                         static_cast<float>(swatch.x0), static_cast<float>(swatch.y1)};
    }

    // one quad a row, its texture coordinate at the centre of the row's
    // texel, so that every row shows exactly its entry
    for (int y = bar.y0; y < bar.y1; ++y) {
        const auto x0 = static_cast<float>(bar.x0);
        const auto x1 = static_cast<float>(bar.x1);
        const auto y0 = static_cast<float>(y);
        const auto y1 = static_cast<float>(y + 1);
        barCorners.insert(barCorners.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
        const float t = (static_cast<float>(EntryOfRow(y)) + 0.5f) / kColourMapSize;
        barTexCoords.insert(barTexCoords.end(), {t, t, t, t});
    }
}

int CColourBar::EntryOfRow(int y) const
{
    const double t = (y - bar.y0 + 0.5) / bar.Height();
    return std::clamp(static_cast<int>(std::floor(t * kColourMapSize)), 0, kColourMapSize - 1);
}

void CColourBar::AddInk(const PixelBox& box)
{
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    const auto x0 = static_cast<float>(box.x0);
    const auto y0 = static_cast<float>(box.y0);
    const auto x1 = static_cast<float>(box.x1);
    const auto y1 = static_cast<float>(box.y1);
    ink.insert(ink.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
}

// The cells' lower left corner at (x, y); each run of set pixels in a glyph
// row becomes one quad.
void CColourBar::AddText(const std::string& text, int x, int y)
{
    const int cell = kGlyphSize * scale;
    texts.push_back({text, {x, y, x + TextWidth(text, cell), y + cell}});
    AddTextQuads(text, x, y, scale, ink);
}
