// The frame log's CRC-32 where no fast library is at hand (the web page):
// the reflected polynomial 0xEDB88320, eight bytes a step from eight tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The same value as zlib's crc32(0, bytes, count).
uint32_t crc32_sliced(const uint8_t* bytes, size_t count);
// The CRC's register taken on through the bytes, without the inversions
// before and after: the CRC of bytes that differ is then the xor of parts.
uint32_t crc32_advance(uint32_t crc_register, const uint8_t* bytes, size_t count);

}  // namespace host
