/*
 * Reads a PNG file into memory through libpng and sorts failures into four messages. ReadPngRgb
 * opens the file and checks its signature, then ReadStream decodes it. ReadStream returns true for
 * a readable file of another format too, but leaves rgb empty, and that is how the caller tells a
 * wrong format from damage.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace testsupport {

namespace {

// unique_ptr calls its deleter for a non-null pointer only, so fclose never receives null.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadStream(std::FILE* file, PngPicture& picture)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value, so a failure in a later
    // read call also ends in this branch. The jump runs no destructors, so keep objects that need
    // one out of this function.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.bitDepth = png_get_bit_depth(png, info);
    picture.colourType = png_get_color_type(png, info);
    if (picture.bitDepth == 8 && picture.colourType == PNG_COLOR_TYPE_RGB &&
        png_get_rowbytes(png, info) == static_cast<std::size_t>(picture.width) * 3) {
        picture.rgb.resize(static_cast<std::size_t>(picture.width) *
                           static_cast<std::size_t>(picture.height) * 3);
        for (int row = 0; row < picture.height; ++row) {
            png_read_row(png,
                         picture.rgb.data() + static_cast<std::size_t>(row) *
                                                  static_cast<std::size_t>(picture.width) * 3,
                         nullptr);
        }
        // Reads on to the end of the file's chunks, so that damage after the last row is noticed
        // as well.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadPngRgb(const std::string& path, PngPicture& picture, std::string& error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = path + " is not a PNG file";
        return false;
    }
    // The signature check consumed 8 bytes that png_read_info expects to read itself.
    std::rewind(file.get());
    picture = PngPicture();
    if (!ReadStream(file.get(), picture)) {
        error = path + " is a damaged PNG file";
        return false;
    }
    if (picture.rgb.empty()) {
        error = path + " is not 8-bit RGB (depth " + std::to_string(picture.bitDepth) +
                ", colour type " + std::to_string(picture.colourType) + ")";
        return false;
    }
    return true;
}

}  // namespace testsupport
