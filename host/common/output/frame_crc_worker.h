// The frame log's CRC-32 of a top picture, worked out while the next frame
// runs where the machine has cores to spare: the game's thread takes a
// share of the picture at once, the rest is cut into one part per worker
// thread (up to three, one core left for the game), and the parts' CRCs are
// joined with zlib's crc32_combine, which gives the CRC of the whole. Where
// that turns out slower than working it out at once (measured as the frames
// run), and with one core or in the page, the CRC is worked out at once, as
// ever. The value is the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Starts the CRC of the bytes, which must stay as they are until
// frame_crc_finish(); the CRC started before must be finished.
void frame_crc_start(const uint8_t* bytes, size_t count);
// The CRC of what frame_crc_start was given, once it is worked out.
uint32_t frame_crc_finish();
// Whether the CRC is worked out beside the caller, so that finishing it
// can wait until the next frame has run.
bool frame_crc_overlapped();

}  // namespace host
