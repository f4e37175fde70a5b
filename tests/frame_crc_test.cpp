// The frame log's CRC-32, natively and the web page's tables: the standard
// check values, and zlib's value over random buffers of every length class
// and alignment, so that no old frame log changes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/common/crc32_sliced.h"
#include "host/common/frame_output.h"

namespace {

using Crc = uint32_t (*)(const uint8_t*, size_t);

struct Implementation {
    const char* name;
    Crc crc;
};

const Implementation implementations[] = {
    {"crc32_of", host::crc32_of},
    {"crc32_sliced", host::crc32_sliced},
};

uint32_t zlib_crc(const uint8_t* bytes, size_t count) {
    return static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), bytes, count));
}

class FrameCrc : public testing::TestWithParam<Implementation> {};

// The published check values of CRC-32 (ISO-HDLC, as in gzip and PNG).
TEST_P(FrameCrc, CheckValues) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xe8b7be43u},
        {"123456789", 0xcbf43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414fa339u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetParam().crc(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.crc);
    }
}

// Lengths around every block size a fast implementation may use, a whole
// top picture, and starts off any alignment; a flat picture too, since most
// of the game's are.
TEST_P(FrameCrc, SameAsZlib) {
    std::mt19937 random(14);
    std::vector<uint8_t> buffer(288000 + 64);
    for (uint8_t& b : buffer) {
        b = static_cast<uint8_t>(random());
    }
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; n++) {
        lengths.push_back(n);
    }
    for (size_t n : {511u, 512u, 513u, 1023u, 1024u, 4095u, 4096u, 4097u, 65536u, 287999u, 288000u}) {
        lengths.push_back(n);
    }
    for (size_t offset = 0; offset < 16; offset++) {
        for (size_t n : lengths) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << n);
            ASSERT_EQ(GetParam().crc(buffer.data() + offset, n), zlib_crc(buffer.data() + offset, n));
        }
    }
    const std::vector<uint8_t> sky(288000, 0xC0);
    EXPECT_EQ(GetParam().crc(sky.data(), sky.size()), zlib_crc(sky.data(), sky.size()));
}

INSTANTIATE_TEST_SUITE_P(Implementations, FrameCrc, testing::ValuesIn(implementations),
                         [](const testing::TestParamInfo<Implementation>& info) { return info.param.name; });

}  // namespace
