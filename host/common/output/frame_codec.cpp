// The PNG dumps, from libpng.
#include <png.h>
#include <setjmp.h>
#include <unistd.h>

#include <cstdio>

#include "host/common/files/files.h"
#include "host/common/output/picture.h"

namespace host {

bool png_writer_built() { return true; }

namespace {

// A failed write is reported once, by the caller: libpng says nothing.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void quiet_warning(png_structp, png_const_charp) {}

}  // namespace

// Flat-coloured screens compress well at zlib's fastest level without row
// filters, several times faster than the defaults. The sRGB chunk says what
// the bytes mean, as before.
bool write_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    // A new file, never written through a link (files.h).
    const int fd = open_output(path);
    FILE* const file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports a failed write by jumping back here.
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) {
            png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace host
