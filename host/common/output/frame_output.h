// What the host keeps of presented frames: the frame log (a CRC-32 of every
// top picture, and the console's text whenever it changed) and PNG dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/common/output/frame_set.h"

namespace host {

// Called by the host before the game's main; "-" is standard output. False
// with a message when the file cannot be created.
bool frame_log_open(const std::string& path, Error* error);
// Called by the host before the game's main: frames (counted from 1) whose
// screens are written as top-NNNNNN.png and bottom-NNNNNN.png into dir.
void frame_dumps_set(const std::string& dir, const FrameSet& frames);
// The name of a frame's image in the dump directory: screen is "top" or
// "bottom", so top-000005.png.
std::string frame_image_name(const char* screen, uint64_t frame);
// Whether the next frame presented goes to the frame log or a dump, so that
// its picture has to be painted.
bool frame_output_wants_picture();
// Called by the session with the frame now on display.
void frame_output_present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb);
// The frame log's line of a frame is written once the next frame is
// presented (its CRC is worked out meanwhile, frame_crc_worker.h), or by
// this. Called before the top buffers are painted by anything but the next
// presented frame, as when a viewer seeks after its first pass.
void frame_log_flush();
// Called by the host after the game's main, before frame_output_close:
// false, naming them, when frames to dump lie beyond the last frame shown.
bool frame_dumps_reached(Error* error);
// Called by the host after the game's main: writes out the rest of the
// frame log. A write that fails is reported at once (output_failure.h), and
// the log ends there.
void frame_output_close();
// Closes whatever is open without a word, as at program start.
void frame_output_reset();

// The CRC-32 that zlib's crc32() gives, from ISA-L, zlib or tables, as the
// build chose for its target (frame_crc.cpp).
uint32_t crc32_of(const uint8_t* bytes, size_t count);
// Which of them: "ISA-L", "zlib" or "table".
const char* crc32_name();

}  // namespace host
