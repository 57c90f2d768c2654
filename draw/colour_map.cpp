/*
 * Turns values into colours from one of three 256-entry maps. The texel tables are built at
 * compile time, two from included channel tables and one computed, and are handed out by
 * reference, so callers share the same constant data. Finding a value's entry is separate from
 * looking up its colour and needs only the range.
 */
#include "draw/colour_map.h"

#include <cmath>
#include <utility>

namespace {

#include "draw/colour_map_tables.inc"

// One channel from 0 to 1 as a byte, rounded to the nearest level.
constexpr std::uint8_t Level(double channel)
{
    // The cast truncates, so adding 0.5 first does the rounding: 0.5 becomes 128.0 and gives 128,
    // while 1.0 becomes 255.5 and still gives 255.
    return static_cast<std::uint8_t>(channel * 255.0 + 0.5);
}

template <typename Entry>
constexpr std::array<Rgb8, kColourMapSize> Texels(Entry entry)
{
    std::array<Rgb8, kColourMapSize> texels{};
    for (int i = 0; i < kColourMapSize; ++i) texels[static_cast<std::size_t>(i)] = entry(i);
    return texels;
}

constexpr std::array<Rgb8, kColourMapSize> kViridis = Texels([](int i) {
    return Rgb8{Level(kViridisTable[i][0]), Level(kViridisTable[i][1]), Level(kViridisTable[i][2])};
});
constexpr std::array<Rgb8, kColourMapSize> kCoolwarm = Texels([](int i) {
    return Rgb8{Level(kCoolwarmTable[i][0]), Level(kCoolwarmTable[i][1]),
                Level(kCoolwarmTable[i][2])};
});
constexpr std::array<Rgb8, kColourMapSize> kGray = Texels([](int i) {
    const auto level = static_cast<std::uint8_t>(i);
    return Rgb8{level, level, level};
});

}  // namespace

bool ParseColourMap(std::string_view text, ColourMap& map)
{
    static constexpr std::pair<std::string_view, ColourMap> kNames[] = {
        {"viridis", ColourMap::Viridis},
        {"coolwarm", ColourMap::Coolwarm},
        {"gray", ColourMap::Gray},
    };
    // The match is exact and case-sensitive; without one, map keeps its old value.
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            map = value;
            return true;
        }
    }
    return false;
}

const char* ColourMapName(ColourMap map)
{
    switch (map) {
    case ColourMap::Viridis: return "viridis";
    case ColourMap::Coolwarm: return "coolwarm";
    case ColourMap::Gray: return "gray";
    }
    return "viridis";
}

const std::array<Rgb8, kColourMapSize>& ColourMapTexels(ColourMap map)
{
    switch (map) {
    case ColourMap::Viridis: return kViridis;
    case ColourMap::Coolwarm: return kCoolwarm;
    case ColourMap::Gray: return kGray;
    }
    return kViridis;
}

Rgb8 NoValueColour(ColourMap map)
{
    return map == ColourMap::Coolwarm ? Rgb8{255, 255, 0} : Rgb8{255, 0, 0};
}

int ColourMapEntry(double value, double low, double high)
{
    // Halving each term before subtracting keeps the differences finite where high - low would
    // overflow a double. From 0 to 10, the value 5 gives 2.5 / 5 = 0.5 and so entry 128.
    const double t = (0.5 * value - 0.5 * low) / (0.5 * high - 0.5 * low);
    // The negated tests catch NaN as well, such as 0 / 0 when value, low and high are equal: it
    // ends here at entry 0 and never reaches the cast to int.
    if (!(t > 0.0)) return 0;
    if (!(t < 1.0)) return kColourMapSize - 1;
    const int entry = static_cast<int>(std::floor(t * kColourMapSize));
    return entry < kColourMapSize ? entry : kColourMapSize - 1;
}
