// A small bitmap font for the labels drawn into the picture, so that text
// looks the same in every OpenGL implementation and context.
#pragma once

#include <array>
#include <cstdint>

// Glyphs of 8 x 8 pixels in cells of the same size, for the printable ASCII
// characters (space to '~').
inline constexpr int kGlyphSize = 8;

// The rows of c's glyph from the top, the leftmost pixel in the highest
// bit. Characters outside space to '~' give the glyph of '?'.
const std::array<std::uint8_t, kGlyphSize>& GlyphRows(char c);
