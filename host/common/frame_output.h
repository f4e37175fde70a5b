// What the host keeps of presented frames: the frame log (a CRC-32 of every
// top picture, and the console's text whenever it changed) and PNG dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include "host/common/frame_set.h"

namespace platform {

// Called by the host before the game's main. False with a message when the
// file cannot be created.
bool frame_log_open(const std::string& path, std::string* error);
// Called by the host before the game's main: frames (counted from 1) whose
// screens are written as top-NNNNNN.png and bottom-NNNNNN.png into dir.
void frame_dumps_set(const std::string& dir, const FrameSet& frames);
// Called by present_screens with the frame now on display.
void frame_output_present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb);
// Called by the host after the game's main: false if any write failed.
bool frame_output_close(std::string* error);

// The top picture upright: 400 x 240 RGB rows from the top left.
void top_to_rgb(const uint8_t* top, uint8_t* rgb);
// The CRC-32 that zlib's crc32() gives. With write_png it comes from ISA-L
// (zlib where that is missing) and libpng natively (frame_codec.cpp); the
// web page has none of them (frame_codec_web.cpp).
uint32_t crc32_of(const uint8_t* bytes, size_t count);
// Writes an RGB image as a PNG file; false on failure.
bool write_png(const std::string& path, const uint8_t* rgb, int width, int height);

}  // namespace platform
