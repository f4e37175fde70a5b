// The frame log's CRC-32, natively, worked out in parts by other threads and
// joined, and the web page's tables: the standard check values, and zlib's
// value over random buffers of every length class and alignment, so that no
// old frame log changes; and a headless run's frame log the same on one
// core as on all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/common/output/crc32_sliced.h"
#include "host/common/output/frame_crc_worker.h"
#include "host/common/output/frame_output.h"
#include "test_support.h"

namespace {

using Crc = uint32_t (*)(const uint8_t*, size_t);

struct Implementation {
    const char* name;
    Crc crc;
};

// Where the machine has the cores, the parts go to other threads.
uint32_t by_workers(const uint8_t* bytes, size_t count) {
    host::frame_crc_start(bytes, count);
    return host::frame_crc_finish();
}

const Implementation implementations[] = {
    {"crc32_of", host::crc32_of},
    {"crc32_sliced", host::crc32_sliced},
    {"frame_crc_worker", by_workers},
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

// The program under taskset: the frame log of a long flight on one core
// (each CRC at once) and on every core (the CRCs beside the frames).
std::string frame_log_on(const test_support::TempDir& dir, const char* cores) {
    const std::string log = dir.file(std::string("frames-") + cores + ".log");
    std::vector<std::string> args = {"taskset",
                                     "-c",
                                     cores,
                                     GLIMBY_BINARY,
                                     "--headless",
                                     "--replay",
                                     dir.file("flight.replay"),
                                     "--sd",
                                     dir.file("none"),
                                     "--frame-log",
                                     log};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "taskset", nullptr, nullptr, argv.data(), environ) != 0) return "(not run)";
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? test_support::read_file(log) : "(failed)";
}

TEST(FrameLog, TheSameOnOneCoreAsOnAll) {
    test_support::TempDir dir;
    std::string flight = "A\n";
    for (int i = 0; i < 300; i++) flight += "- *33\nY\n";
    test_support::write_file(dir.file("flight.replay"), flight);
    const std::string one = frame_log_on(dir, "0");
    const std::string all = frame_log_on(dir, ("0-" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN) - 1)).c_str());
    ASSERT_GE(std::count(one.begin(), one.end(), '\n'), 10201)
        << "a line a frame, and the pages: " << one.substr(0, 200);
    EXPECT_EQ(all, one);
}

}  // namespace
