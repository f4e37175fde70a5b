// The frame log's checksum in the web page, which has neither zlib nor a
// faster library: the same CRC-32 from tables.
#include "host/common/crc32_sliced.h"
#include "host/common/frame_crc_worker.h"
#include "host/common/frame_output.h"
#include "host/common/picture.h"

namespace host {

uint32_t crc32_of(const uint8_t* bytes, size_t count) { return crc32_sliced(bytes, count); }

// The page runs on one thread: each CRC is worked out at once.
namespace {
const uint8_t* crc_bytes = nullptr;
size_t crc_count = 0;
}  // namespace

void frame_crc_start(const uint8_t* bytes, size_t count) {
    crc_bytes = bytes;
    crc_count = count;
}

uint32_t frame_crc_finish() { return crc32_of(crc_bytes, crc_count); }

bool frame_crc_overlapped() { return false; }

// The page shows its frames on the canvas and has no PNG encoder.
bool write_png(const std::string&, const uint8_t*, int, int) { return false; }

}  // namespace host
