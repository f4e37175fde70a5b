#include "host/common/output/crc32_sliced.h"

#include <array>

namespace host {

namespace {

// tables[0] is the byte-at-a-time table; tables[k][n] is the CRC of byte n
// followed by k zero bytes, so eight lookups advance the CRC by eight bytes.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables crc_tables = [] {
    Tables t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++) {
        for (size_t k = 1; k < 8; k++) {
            t[k][n] = t[0][t[k - 1][n] & 0xFFu] ^ (t[k - 1][n] >> 8);
        }
    }
    return t;
}();

// Little-endian loads whatever the machine, without alignment assumptions.
uint32_t load_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t crc32_sliced(const uint8_t* bytes, size_t count) { return crc32_advance(0xFFFFFFFFu, bytes, count) ^ 0xFFFFFFFFu; }

uint32_t crc32_advance(uint32_t crc_register, const uint8_t* bytes, size_t count) {
    const Tables& t = crc_tables;
    uint32_t c = crc_register;
    for (; count >= 8; count -= 8, bytes += 8) {
        const uint32_t low = load_le32(bytes) ^ c;
        const uint32_t high = load_le32(bytes + 4);
        c = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
            t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; count > 0; count--, bytes++) {
        c = t[0][(c ^ *bytes) & 0xFFu] ^ (c >> 8);
    }
    return c;
}

}  // namespace host
