// The frame log's checksum in the web page, which has neither zlib nor a
// faster library: the same CRC-32 from tables.
#include "host/common/crc32_sliced.h"
#include "host/common/frame_output.h"
#include "host/common/picture.h"

namespace host {

uint32_t crc32_of(const uint8_t* bytes, size_t count) { return crc32_sliced(bytes, count); }

// The page shows its frames on the canvas and has no PNG encoder.
bool write_png(const std::string&, const uint8_t*, int, int) { return false; }

}  // namespace host
