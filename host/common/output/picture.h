// The screens' pictures as the outside world takes them: the top buffer
// (column-major, blue-green-red, each column from the bottom row up) turned
// upright into rows, and PNG files. Shared by the frame dumps, screenshots,
// the icon and the web page's canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The top picture upright: 400 x 240 pixels from the top left, red, green,
// blue (and, with 4 bytes a pixel, an opaque alpha), rows `stride` bytes
// apart.
void top_to_rows(const uint8_t* top, uint8_t* out, int bytes_per_pixel, size_t stride);
// The same, 3 bytes a pixel, rows packed.
void top_to_rgb(const uint8_t* top, uint8_t* rgb);
// An RGB image's rows as opaque RGBA, rows `stride` bytes apart.
void rgb_to_rgba(const uint8_t* rgb, int width, int height, uint8_t* rgba, size_t stride);

// Writes an RGB image as a PNG file; false on failure. From libpng
// (frame_codec.cpp); the web page and a build with GLIMBY_PNG=OFF have no
// PNG encoder (frame_codec_none.cpp), and write nothing.
bool write_png(const std::string& path, const uint8_t* rgb, int width, int height);
// Whether write_png writes anything in this build.
bool png_writer_built();

}  // namespace host
