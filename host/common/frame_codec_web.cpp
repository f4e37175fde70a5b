// The frame log's checksum in the web page, which has no zlib: the same
// CRC-32 (reflected polynomial 0xEDB88320), a byte at a time from a table.
#include <array>

#include "host/common/frame_output.h"
#include "host/common/picture.h"

namespace host {

namespace {

constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

}  // namespace

uint32_t crc32_of(const uint8_t* bytes, size_t count) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; i++) {
        c = crc_table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// The page shows its frames on the canvas and has no PNG encoder.
bool write_png(const std::string&, const uint8_t*, int, int) {
    return false;
}

}  // namespace host
