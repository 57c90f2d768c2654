// Colour maps: a value between the ends of a range to a colour, as tables of
// 256 entries from the lowest value to the highest.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class ColourMap { Viridis, Coolwarm, Gray };

inline constexpr int kColourMapSize = 256;

// 8-bit red, green and blue.
using Rgb8 = std::array<std::uint8_t, 3>;

// "viridis", "coolwarm" or "gray"; false for anything else.
bool ParseColourMap(std::string_view text, ColourMap& map);
const char* ColourMapName(ColourMap map);

// The entries of map as 8-bit colours, entry 0 for the lowest value: the
// texels it is drawn with, so a drawn pixel has exactly one of them.
//  viridis: matplotlib's perceptually uniform map, dark blue to yellow;
//  coolwarm: Moreland's diverging map, blue through light grey to red;
//  gray: black to white.
const std::array<Rgb8, kColourMapSize>& ColourMapTexels(ColourMap map);

// The colour of faces with a node that has no value (NaN or infinite),
// one that the map itself does not hold: red beside viridis and gray,
// yellow beside coolwarm.
Rgb8 NoValueColour(ColourMap map);

// The entry a value falls on: t = (value - low) / (high - low) taken to
// the entry floor(t * 256), ends included, as the nearest-texel lookup of a
// 1-D texture does; values beyond the range take the nearer end's entry.
int ColourMapEntry(double value, double low, double high);

// Makes map the current 1-D texture (GL_TEXTURE_1D enabled, nearest texels,
// clamped at the ends), replacing the fragment's colour, or with modulate
// multiplying it (the shade of a lit face). Drawing code only: needs a
// current context.
void UseColourMapTexture(ColourMap map, bool modulate = false);
