#include "picture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/write_beside.h"

namespace {

// libpng reports errors through a callback that must not return; the text
// is kept here and the callback jumps back to the setjmp in WriteStream.
struct PngErrorState {
    char text[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->text, sizeof state->text, "%s",
                  message != nullptr ? message : "PNG error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, since libpng leaves it by longjmp.
bool WriteStream(std::FILE* file, int width, int height, const unsigned char* rgb,
                 PngErrorState& state)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(state.text, sizeof state.text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.text, sizeof state.text, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        png_write_row(png, rgb + static_cast<std::size_t>(row) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb, std::string& error)
{
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        error = "picture size does not match its pixels";
        return false;
    }
    field::WriteFailure failure;
    const bool written = field::WriteFileBeside(
        path,
        [&](std::FILE* file, std::string& reason) {
            PngErrorState state;
            errno = 0;
            if (WriteStream(file, width, height, rgb.data(), state)) return true;
            // a failed fwrite inside libpng leaves its reason in errno
            reason = state.text;
            if (errno != 0) reason = reason + ": " + std::strerror(errno);
            return false;
        },
        failure);
    if (!written) error = failure.text;
    return written;
}
