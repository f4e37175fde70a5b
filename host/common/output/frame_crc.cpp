// The frame log's CRC-32, from the implementation the build chose for its
// target (GLIMBY_CRC32 in CMakeLists.txt): the same value from each.
#if GLIMBY_CRC32_ISAL
#include <isa-l/crc.h>
#elif GLIMBY_CRC32_ZLIB
#include <zlib.h>
#else
#include "host/common/output/crc32_sliced.h"
#endif

#include "host/common/output/frame_output.h"

namespace host {

uint32_t crc32_of(const uint8_t* bytes, size_t count) {
#if GLIMBY_CRC32_ISAL
    return crc32_gzip_refl(0, bytes, count);
#elif GLIMBY_CRC32_ZLIB
    return static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), bytes, count));
#else
    return crc32_sliced(bytes, count);
#endif
}

const char* crc32_name() {
#if GLIMBY_CRC32_ISAL
    return "ISA-L";
#elif GLIMBY_CRC32_ZLIB
    return "zlib";
#else
    return "table";
#endif
}

}  // namespace host
