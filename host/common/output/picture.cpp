/*
 * Converts pictures between pixel layouts, writing into buffers the caller has sized; bytes
 * between a row's end and the next stride are left untouched.
 */
#include "host/common/output/picture.h"

#include "platform/screens.h"

namespace host {

using platform::top_height;
using platform::top_width;

void top_to_rows(const uint8_t* top, uint8_t* out, int bytes_per_pixel, size_t stride) {
    for (int y = 0; y < top_height; y++) {
        uint8_t* dst = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < top_width; x++, dst += bytes_per_pixel) {
            // Pixel x 1, y 0 lies at (240 + 239) * 3 = 1437: one column on, then that column's
            // last pixel.
            const uint8_t* src = top + (static_cast<size_t>(x) * top_height + (top_height - 1 - y)) * 3;
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            // With 3 bytes a pixel, a fourth would fall on the next pixel or past the last row.
            if (bytes_per_pixel == 4) {
                dst[3] = 255;
            }
        }
    }
}

void top_to_rgb(const uint8_t* top, uint8_t* rgb) { top_to_rows(top, rgb, 3, static_cast<size_t>(top_width) * 3); }

void rgb_to_rgba(const uint8_t* rgb, int width, int height, uint8_t* rgba, size_t stride) {
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        uint8_t* dst = rgba + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; x++, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
}

}  // namespace host
