// The frame log's checksum and the PNG dumps, from zlib and libpng.
#include <png.h>
#include <zlib.h>

#include "host/common/frame_output.h"
#include "host/common/picture.h"

namespace host {

uint32_t crc32_of(const uint8_t* bytes, size_t count) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(count)));
}

bool write_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace host
