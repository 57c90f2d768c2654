// Writing a picture to a PNG file.
#pragma once

#include <string>
#include <vector>

// Writes width x height RGB8 pixels (rows top to bottom, no padding, so
// rgb holds width * height * 3 bytes) as an 8-bit RGB PNG file at path, or
// to standard output for "-". The file is written by field::WriteFileBeside:
// under a temporary name beside the file path names, renamed over it only
// once it is complete, so path never holds a part of a picture, and a
// failed write leaves no file behind. Returns false with a short reason in
// error (for example the system's error text) on failure.
bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb, std::string& error);
