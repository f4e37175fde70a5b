// The frame log's CRC where there are no workers to join its parts: in the
// web page, which runs on one thread, and in a runner built without zlib.
// Each is worked out at once (frame_crc_worker.h).
#include "host/common/output/frame_crc_worker.h"
#include "host/common/output/frame_output.h"

namespace host {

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

}  // namespace host
