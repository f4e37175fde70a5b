// The frame log's checksum and the PNG dumps, from ISA-L (or zlib where it
// is missing) and libpng.
#include <png.h>
#include <zlib.h>
#if GLIMBY_WITH_ISAL
#include <isa-l/crc.h>
#endif

#include "host/common/frame_output.h"

namespace platform {

// ISA-L's carry-less multiplication keeps up with memory; zlib's tables
// take about thirteen times as long over a top picture.
uint32_t crc32_of(const uint8_t* bytes, size_t count) {
#if GLIMBY_WITH_ISAL
    return crc32_gzip_refl(0, bytes, count);
#else
    return static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), bytes, count));
#endif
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

}  // namespace platform
