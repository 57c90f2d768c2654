// A small bitmap font for the labels drawn into the picture, so that text
// looks the same in every OpenGL implementation and context.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Glyphs of 8 x 8 pixels in cells of the same size, for the printable ASCII
// characters (space to '~').
inline constexpr int kGlyphSize = 8;

// The rows of c's glyph from the top, the leftmost pixel in the highest
// bit. Characters outside space to '~' give the glyph of '?'.
const std::array<std::uint8_t, kGlyphSize>& GlyphRows(char c);

// Appends the set pixels of text in cells of kGlyphSize * scale pixels,
// the cells' lower left corner at (x, y) in window pixels (y up), to quads:
// each run of set pixels in a glyph row one quad, its four corners of x
// and y each.
void AddTextQuads(std::string_view text, int x, int y, int scale, std::vector<float>& quads);
