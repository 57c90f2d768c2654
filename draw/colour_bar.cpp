#include "draw/colour_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/bitmap_font.h"

namespace {

constexpr const char kNoValueText[] = "no value";
constexpr const char kEllipsis[] = "...";
// At most this many round values between the ends.
constexpr int kMostBetween = 5;

// Characters that fit in width pixels of cells of size cell.
int CharsIn(int width, int cell) { return width > 0 ? width / cell : 0; }

int TextWidth(const std::string& text, int cell) { return static_cast<int>(text.size()) * cell; }

// The fraction of the way from min to max at which value stands, reckoned
// in halves so that a range across most of the doubles keeps a finite span.
double FractionOf(double value, double min, double max)
{
    if (value <= min) return 0.0;
    if (value >= max) return 1.0;
    return (0.5 * value - 0.5 * min) / (0.5 * max - 0.5 * min);
}

// value with significant digits (1 to 17) as %g writes it, but whole
// numbers below a million in full (200, not 2e+02); zero, of either sign,
// as "0".
std::string Written(double value, int digits)
{
    if (value == 0.0) return "0";
    constexpr int kWholeDigits = 6;
    if (std::isfinite(value)) {
        const int whole = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
        digits = std::max(digits, std::min(whole, kWholeDigits));
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", std::clamp(digits, 1, 17), value);
    return text;
}

// The significant digits that write value down to the decimal place of
// 10^lastPlace.
int DigitsDownTo(double value, int lastPlace)
{
    if (value == 0.0 || !std::isfinite(value)) return 1;
    return static_cast<int>(std::floor(std::log10(std::fabs(value)))) - lastPlace + 1;
}

// A step of the labels between the ends: mantissa times 10^exponent.
struct RoundStep {
    double size = 0.0;
    int exponent = 0;
};

// The multiples of step strictly between min and max, at most limit of
// them; empty where there are more or where they cannot be told apart in
// doubles.
std::vector<double> MultiplesBetween(double min, double max, const RoundStep& step, int limit)
{
    const double first = std::ceil(min / step.size);
    const double last = std::floor(max / step.size);
    // beyond 2^52 neighbouring multiples are no longer apart in doubles
    constexpr double kExact = 4503599627370496.0;
    if (!std::isfinite(first) || !std::isfinite(last) || std::fabs(first) > kExact ||
        std::fabs(last) > kExact || last - first + 1.0 > limit + 2.0) {
        return {};
    }
    std::vector<double> values;
    for (double k = first; k <= last; k += 1.0) {
        const double value = k * step.size;
        if (value <= min || value >= max) continue;
        if (!values.empty() && !(value > values.back())) return {};
        values.push_back(value == 0.0 ? 0.0 : value);
    }
    if (static_cast<int>(values.size()) > limit) return {};
    return values;
}

}  // namespace

int ColourBarScale(int width, int height)
{
    // a digit is 7 of the font's 8 rows high
    constexpr int kDigitRows = 7;
    constexpr int kHeightsPerDigit = 80;
    const int bySize = std::min(width, height) / 600;
    const int byHeight =
        height > 0 ? (height + kDigitRows * kHeightsPerDigit - 1) / (kDigitRows * kHeightsPerDigit)
                   : 1;
    return std::max({1, bySize, byHeight});
}

std::vector<BarLabel> BarLabels(double min, double max, int barHeight, int cell)
{
    // labels stand at least one and a half lines apart, centre to centre
    const double apart = barHeight > 0 ? 1.5 * cell / barHeight : 2.0;
    std::vector<double> between;
    int lastPlace = 0;
    bool stepped = false;
    const double halfSpan = 0.5 * max - 0.5 * min;
    if (std::isfinite(halfSpan) && halfSpan > 0.0 && apart < 1.0) {
        // from steps that leave more values than could ever fit, upwards
        const int top = static_cast<int>(std::floor(std::log10(halfSpan) + std::log10(2.0)));
        for (int exponent = top - 2; exponent <= top + 1 && !stepped; ++exponent) {
            for (const double mantissa : {1.0, 2.0, 5.0}) {
                const RoundStep step{mantissa * std::pow(10.0, exponent), exponent};
                if (!std::isfinite(step.size) || !(step.size > 0.0)) continue;
                std::vector<double> values = MultiplesBetween(min, max, step, kMostBetween + 2);
                // those too near an end give way to it
                std::vector<double> kept;
                for (const double value : values) {
                    const double at = FractionOf(value, min, max);
                    if (at >= apart && at <= 1.0 - apart) kept.push_back(value);
                }
                const bool fit =
                    kept.size() < 2 ||
                    FractionOf(kept[1], min, max) - FractionOf(kept[0], min, max) >= apart;
                if (kept.empty() || kept.size() > static_cast<std::size_t>(kMostBetween) || !fit) {
                    continue;
                }
                between = std::move(kept);
                lastPlace = exponent;
                stepped = true;
                break;
            }
        }
    }

    std::vector<BarLabel> labels;
    labels.push_back({0.0, ""});
    for (const double value : between) {
        labels.push_back(
            {FractionOf(value, min, max), Written(value, DigitsDownTo(value, lastPlace))});
    }
    labels.push_back({1.0, ""});
    // the ends with the fewest digits that tell every label apart
    int endDigits =
        std::max(3, stepped ? std::max(DigitsDownTo(min, lastPlace), DigitsDownTo(max, lastPlace))
                            : 3);
    for (;; ++endDigits) {
        labels.front().text = Written(min, endDigits);
        labels.back().text = Written(max, endDigits);
        bool distinct = true;
        for (std::size_t k = 1; k < labels.size(); ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                distinct = distinct && labels[k].text != labels[j].text;
            }
        }
        if (distinct || endDigits >= 17) break;
    }
    return labels;
}

std::string JoinedLabels(const std::vector<BarLabel>& labels)
{
    std::string joined;
    for (const BarLabel& label : labels) {
        if (!joined.empty()) joined += ", ";
        joined += label.text;
    }
    return joined;
}

CColourBar::CColourBar(const ColourBarSpec& specIn, int widthIn, int heightIn)
    : spec(specIn), width(widthIn), height(heightIn)
{
    scale = ColourBarScale(width, height);
    const int cell = kGlyphSize * scale;
    const int barWidth = 2 * cell;
    const int tick = cell / 2;
    const int gap = 2 * scale;
    const int margin = cell;
    const int barBottom = height / 6;
    const int barTop = height - height / 6;

    const std::vector<BarLabel> labels = BarLabels(spec.min, spec.max, barTop - barBottom, cell);
    int labelWidth = 0;
    for (const BarLabel& label : labels)
        labelWidth = std::max(labelWidth, TextWidth(label.text, cell));
    // gap to the model, frame, bar, frame, tick, gap, labels, margin
    int needed = margin + scale + barWidth + scale + tick + gap + labelWidth + margin;
    if (spec.noValue) {
        needed =
            std::max(needed, margin + scale + cell + gap + TextWidth(kNoValueText, cell) + margin);
    }
    // the bar takes at most two fifths of the width and needs room for its
    // labels, title and swatch above and below it
    if (needed > width * 2 / 5 || height < 14 * cell) return;
    // a title wider than the labels widens the strip up to a third of the width
    const int titleRoom = std::min(width / 3, 2 * margin + TextWidth(spec.title, cell));
    strip = std::max(needed, titleRoom);

    const int left = width - strip + margin;
    bar = {left + scale, barBottom, left + scale + barWidth, barTop};
    // the frame around the bar
    AddInk({bar.x0 - scale, bar.y0 - scale, bar.x1 + scale, bar.y0});
    AddInk({bar.x0 - scale, bar.y1, bar.x1 + scale, bar.y1 + scale});
    AddInk({bar.x0 - scale, bar.y0, bar.x0, bar.y1});
    AddInk({bar.x1, bar.y0, bar.x1 + scale, bar.y1});

    // ticks and labels, each label centred on its tick
    const int textLeft = bar.x1 + scale + tick + gap;
    for (const BarLabel& label : labels) {
        const int y = bar.y0 + static_cast<int>(std::lround(label.at * bar.Height()));
        const int tickY = std::min(y, bar.y1 - scale);
        AddInk({bar.x1 + scale, tickY, bar.x1 + scale + tick, tickY + scale});
        AddText(label.text, textLeft, y - cell / 2);
    }
    labelNum = labels.size();

    // the title above the bar, whole where the strip holds it, else shortened
    std::string title = spec.title;
    const int titleChars = CharsIn(strip - 2 * margin, cell);
    const auto ellipsis = static_cast<int>(std::size(kEllipsis) - 1);
    if (static_cast<int>(title.size()) > titleChars) {
        title = titleChars > ellipsis
                    ? title.substr(0, static_cast<std::size_t>(titleChars - ellipsis)) + kEllipsis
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
