// The frame log's CRC-32, natively, worked out in parts by other threads and
// joined, and the web page's tables: the standard check values, and zlib's
// value over random buffers of every length class and alignment, so that no
// old frame log changes; and a headless run's frame log the same on one
// core as on all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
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
#include "host/common/output/picture_crc.h"
#include "platform/screens.h"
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

// A picture changed only inside some of its blocks, some marked blocks
// left as they were: every path's update is the whole picture's CRC. The
// first and last blocks of the picture and of columns, whole columns and
// single bytes are among the changes.
TEST(PictureCrc, UpdateEqualsTheWholePicturesCrc) {
    const host::PictureCrcPath* paths = nullptr;
    const int path_count = host::picture_crc_paths(&paths);
    ASSERT_GE(path_count, 1);
    EXPECT_STREQ(paths[path_count - 1].name, "table");
    EXPECT_EQ(paths[0].update, host::picture_crc_path().update);

    std::mt19937 random(31);
    std::vector<uint8_t> before(platform::top_buffer_size);
    for (uint8_t& b : before) b = static_cast<uint8_t>(random());
    const uint32_t crc_before = host::crc32_of(before.data(), before.size());
    constexpr int columns = platform::top_width;
    constexpr size_t blocks = game::column_blocks;
    for (int trial = 0; trial < 300; trial++) {
        game::PictureBlocks changed{};
        std::vector<uint8_t> after = before;
        const int marks = trial % 3 == 0 ? 1 : static_cast<int>(random() % 2000);
        for (int m = 0; m < marks; m++) {
            int c = static_cast<int>(random() % columns);
            size_t k = random() % blocks;
            if (m == 0) {
                c = trial % 2 == 0 ? 0 : columns - 1;
                k = trial % 4 < 2 ? 0 : blocks - 1;
            }
            changed.columns[c] |= (m % 50 == 7) ? (uint64_t{1} << blocks) - 1 : uint64_t{1} << k;
            if (random() % 4 != 0) {
                after[(static_cast<size_t>(c) * blocks + k) * 16 + random() % 16] ^=
                    static_cast<uint8_t>(1 + random() % 255);
            }
        }
        const uint32_t whole = host::crc32_of(after.data(), after.size());
        for (int p = 0; p < path_count; p++) {
            ASSERT_EQ(paths[p].update(crc_before, before.data(), after.data(), changed), whole)
                << paths[p].name << ", trial " << trial;
        }
    }
}

// The stripes' blocks changed alike in columns 8 apart, except in the
// columns marked as read, which differ as they like there; other blocks
// changed beside them. The stripes' blocks lie at the ends of a column too.
TEST(PictureCrc, StripesAlikeEveryEightColumns) {
    const host::PictureCrcPath* paths = nullptr;
    const int path_count = host::picture_crc_paths(&paths);
    std::mt19937 random(8);
    std::vector<uint8_t> before(platform::top_buffer_size);
    for (uint8_t& b : before) b = static_cast<uint8_t>(random());
    const uint32_t crc_before = host::crc32_of(before.data(), before.size());
    constexpr int columns = platform::top_width;
    constexpr size_t blocks = game::column_blocks;
    constexpr size_t column_bytes = blocks * 16;
    for (int trial = 0; trial < 200; trial++) {
        game::PictureBlocks changed{};
        const size_t first = trial % 5 == 0 ? 0 : trial % 5 == 1 ? blocks - 2 : random() % (blocks - 1);
        changed.stripes = uint64_t{3} << first;
        std::vector<uint8_t> pattern(8 * 32);
        for (uint8_t& b : pattern) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> after = before;
        for (int c = 0; c < columns; c++) {
            const bool read = random() % 10 == 0 || (trial % 3 == 0 && c == columns - 1);
            uint8_t* stripes = after.data() + static_cast<size_t>(c) * column_bytes + first * 16;
            for (size_t i = 0; i < 32; i++) {
                stripes[i] ^= read ? static_cast<uint8_t>(random()) : pattern[static_cast<size_t>(c % 8) * 32 + i];
            }
            if (read) changed.columns[c] |= uint64_t{1} << (first + random() % 2);
            if (random() % 7 == 0) {
                const size_t k = random() % blocks;
                if (k != first && k != first + 1) {
                    changed.columns[c] |= uint64_t{1} << k;
                    after[static_cast<size_t>(c) * column_bytes + k * 16 + random() % 16] ^= 0x5A;
                }
            }
        }
        const uint32_t whole = host::crc32_of(after.data(), after.size());
        for (int p = 0; p < path_count; p++) {
            ASSERT_EQ(paths[p].update(crc_before, before.data(), after.data(), changed), whole)
                << paths[p].name << ", trial " << trial;
        }
    }
}

// A replay that takes every value of the settings page to its top and
// then to its bottom, by holding its plus and its minus sign, and after
// each flies a while with the settings as they are, so that pictures at
// the limits follow each other unchanged in layout.
std::string settings_at_their_limits() {
    std::string replay = "- *5\ntouch=150,225\n- *3\n";
    for (const char* column : {"180", "130"}) {
        for (int row = 0; row < 10; row++) {
            replay += std::string("touch=") + column + "," + std::to_string(45 + 16 * row) + " *300\n- *20\n";
        }
        replay += "A\n- *2\nA\n";
        for (int i = 0; i < 20; i++) replay += "- *30\nB\n";
        replay += "- *200\ntouch=150,225\n- *3\ntouch=150,225\n- *3\n";
    }
    return replay;
}

// Writes tools/random_replay.py's replay of the seed into `path`.
bool random_replay(int seed, int frames, const std::string& path) {
    const std::string tool = std::string(GLIMBY_SOURCE_DIR) + "/tools/random_replay.py";
    std::string args[] = {"python3", tool, std::to_string(seed), std::to_string(frames)};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frame log's CRCs, each checked against the whole picture's as the
// run goes (GLIMBY_CHECK_FRAME_CRC), over long random runs through every
// page and over the settings page's limits.
TEST(FrameLog, UpdatedCrcsAreTheWholePicturesOnEveryFrame) {
    struct Case {
        const char* name;
        int seed;  // of tools/random_replay.py; 0 for the settings' limits
    };
    const Case cases[] = {{"random 1", 1}, {"random 2", 2}, {"random 3", 3}, {"settings at their limits", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const std::string replay = dir.file("run.replay");
        if (c.seed == 0) {
            test_support::write_file(replay, settings_at_their_limits());
        } else {
            ASSERT_TRUE(random_replay(c.seed, 40000, replay));
        }
        setenv("GLIMBY_CHECK_FRAME_CRC", "1", 1);
        const test_support::Outcome run = test_support::run_program(
            {"--headless", "--replay", replay, "--sd", dir.file("card"), "--frame-log", dir.file("frames.log")}, dir);
        unsetenv("GLIMBY_CHECK_FRAME_CRC");
        EXPECT_EQ(run.status, 0) << run.said;
        const std::string log = test_support::read_file(dir.file("frames.log"));
        EXPECT_GE(std::count(log.begin(), log.end(), '\n'), c.seed == 0 ? 6000 : 40000);
    }
}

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
