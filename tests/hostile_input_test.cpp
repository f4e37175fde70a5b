// Odd and hostile files from outside, given to the built program: replay
// files that are empty, huge, binary, overlong or not files at all, save
// files that are directories, links, pipes or of any length, and the files
// the window's start reads as pipes or a gigabyte. Each gets its documented
// behaviour, or a one-line error naming file and line with exit status 2;
// none crashes or hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/highscore.h"
#include "platform/storage.h"
#include "test_support.h"
#include "unprivileged.h"

namespace {

using test_support::TempDir;

using Outcome = test_support::RunResult;

// Runs the program headless on a replay, with a frame log.
Outcome run_replay(const std::string& replay, const TempDir& dir, const std::string& card = "") {
    return test_support::run_binary({"--headless", "--replay", replay, "--frame-log", dir.file("log"), "--sd",
                                     card.empty() ? dir.file("card") : card},
                                    dir);
}

size_t logged_frames(const TempDir& dir) { return test_support::read_frame_log(dir.file("log")).size(); }

// One error line, naming the file and the line.
void expect_error_at(const Outcome& outcome, const std::string& where) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.error_output.rfind(where, 0), 0u) << outcome.error_output;
    EXPECT_EQ(outcome.error_output.find('\n'), outcome.error_output.size() - 1) << outcome.error_output;
}

struct ReplayCase {
    const char* name;
    std::string bytes;
    int error_line;  // 0: the replay runs
    size_t frames;   // frames it runs
};

TEST(HostileReplay, RunsOrNamesTheBadLine) {
    const ReplayCase cases[] = {
        {"empty file: no frame", "", 0, 0},
        {"only comments and blanks", "# nothing\n\n   \n\t# more\n", 0, 0},
        {"CRLF endings", "A\r\n- *2\r\n\r\n", 0, 3},
        {"CR alone is a blank", "\r\r\nA\r\r\n", 0, 1},
        {"last line without line feed", "A\n-", 0, 2},
        {"line of exactly 4096 bytes", "-" + std::string(4095, ' ') + "\n", 0, 1},
        {"line of 4097 bytes", "A\n-" + std::string(4096, ' ') + "\n", 2, 0},
        {"overlong line of a megabyte", "A\nA\n" + std::string(1 << 20, 'A') + "\n", 3, 0},
        {"NUL bytes", std::string("A\n-\0-\n", 6), 2, 0},
        {"binary junk",
         "\x7f"
         "ELF\x02\x01\x01\xff\xfe\n",
         1, 0},
        {"NUL inside a comment is a comment", std::string("A # \0\n", 6), 0, 1},
        {"negative repeat", "- *-1\n", 1, 0},
        {"repeat beyond 64 bits", "- *18446744073709551616\n", 1, 0},
        {"clock beyond 64 bits", "clock=99999999999999999999\n", 1, 0},
        {"touch far off the screen", "touch=65536,65536\n", 1, 0},
        {"*0", "A\n*0\n", 2, 0},
        {"duplicate keys in two cases", "A\nb B\n", 2, 0},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string replay = dir.file("r.replay");
        test_support::write_file(replay, c.bytes);
        const Outcome outcome = run_replay(replay, dir);
        if (c.error_line == 0) {
            EXPECT_EQ(outcome.status, 0) << outcome.error_output;
            EXPECT_EQ(outcome.error_output, "");
            EXPECT_EQ(logged_frames(dir), c.frames);
        } else {
            expect_error_at(outcome, replay + ":" + std::to_string(c.error_line) + ": ");
            EXPECT_EQ(logged_frames(dir), 0u) << "no frame runs before the check";
        }
    }
}

// A replay is read twice, so only a plain file will do: a directory or a
// pipe is refused before any frame, rather than read as an empty replay.
TEST(HostileReplay, NotAPlainFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("directory"));
    for (const std::string name : {"directory", "pipe"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = run_replay(dir.file(name), dir);
        expect_error_at(outcome, dir.file(name) + ": ");
        EXPECT_EQ(logged_frames(dir), 0u);
    }
}

// Big files stream: the peak memory of a run on a file of over 100 MB is
// that of a run on a tiny one, give or take a few megabytes.
TEST(HostileReplay, HugeFilesStream) {
    TempDir dir;
    const std::string tiny = dir.file("tiny.replay");
    test_support::write_file(tiny, "- *3\n");
    const Outcome small = run_replay(tiny, dir);
    ASSERT_EQ(small.status, 0);

    constexpr int lines = 3000000;
    const std::string frame_line = "A B X Y L R touch=319,239 clock=12345678901\n";  // 44 bytes
    const std::string comment_line = "# a comment of about the same length as that\n";
    const struct {
        const char* name;
        const std::string& line;
        const char* last;
    } files[] = {
        // Every line checked, the last one bad: an error before any frame.
        {"three million frames, the last line bad", frame_line, "JUMP\n"},
        // Skipped in both passes: the three frames at the end run.
        {"three million comments, then three frames", comment_line, "- *3\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file("huge.replay");
        {
            FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            for (int i = 0; i < lines; i++) std::fputs(f.line.c_str(), out);
            std::fputs(f.last, out);
            ASSERT_EQ(std::fclose(out), 0);
        }
        const Outcome outcome = run_replay(path, dir);
        if (&f.line == &frame_line) {
            expect_error_at(outcome, path + ":" + std::to_string(lines + 1) + ": ");
        } else {
            EXPECT_EQ(outcome.status, 0) << outcome.error_output;
            EXPECT_EQ(logged_frames(dir), 3u);
        }
        EXPECT_LT(outcome.max_rss_kb - small.max_rss_kb, 16 * 1024) << "peak " << outcome.max_rss_kb << " kB";
        std::filesystem::remove(path);
    }
}

// The highscore that the title page of the first frame shows.
std::string shown_highscore(const std::string& log) {
    const auto frames = test_support::read_frame_log(log);
    if (frames.empty() || frames[0].text.size() < 20) return "(no title page)";
    const std::string row = frames[0].text[19].substr(18);
    return row.substr(0, row.find(' '));
}

struct SaveFileCase {
    const char* name;
    void (*make)(const std::string& card);  // makes card/glimbypixel.bin
    const char* shown;
};

void write_save(const std::string& card, const std::string& bytes) {
    test_support::write_file(card + "/glimbypixel.bin", bytes);
}

const SaveFileCase save_cases[] = {
    {"0 bytes", [](const std::string& card) { write_save(card, ""); }, "0"},
    {"1 byte", [](const std::string& card) { write_save(card, "\x05"); }, "5"},
    {"2 bytes", [](const std::string& card) { write_save(card, "\x34\x12"); }, "4660"},
    {"3 bytes", [](const std::string& card) { write_save(card, "\x34\x12\x99"); }, "4660"},
    {"1 MB", [](const std::string& card) { write_save(card, "\x34\x12" + std::string(1 << 20, '\xff')); }, "4660"},
    {"largest value", [](const std::string& card) { write_save(card, "\xff\xff"); }, "65535"},
    {"a directory", [](const std::string& card) { std::filesystem::create_directory(card + "/glimbypixel.bin"); }, "0"},
    {"a pipe, which must not block",
     [](const std::string& card) { ::mkfifo((card + "/glimbypixel.bin").c_str(), 0600); }, "0"},
    {"a link to a save file",
     [](const std::string& card) {
         test_support::write_file(card + "/elsewhere", "\x34\x12");
         std::filesystem::create_symlink(card + "/elsewhere", card + "/glimbypixel.bin");
     },
     "4660"},
    {"a dangling link",
     [](const std::string& card) { std::filesystem::create_symlink(card + "/nowhere", card + "/glimbypixel.bin"); },
     "0"},
    {"a link to a device",
     [](const std::string& card) { std::filesystem::create_symlink("/dev/zero", card + "/glimbypixel.bin"); }, "0"},
};

TEST(HostileSaveFile, LoadsWhatItCanAndNeverHangs) {
    for (const SaveFileCase& c : save_cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string card = dir.file("card");
        std::filesystem::create_directory(card);
        c.make(card);
        test_support::write_file(dir.file("r.replay"), "-\n");
        const Outcome outcome = run_replay(dir.file("r.replay"), dir, card);
        EXPECT_EQ(outcome.status, 0) << outcome.error_output;
        EXPECT_EQ(shown_highscore(dir.file("log")), c.shown);
    }
}

// A save file that cannot be read loads as 0, like a missing one.
TEST(HostileSaveFile, UnreadableLoadsAsZero) {
    const test_support::Unprivileged user;
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    const std::string card = user.file("card");
    std::filesystem::create_directory(card);
    write_save(card, "\x34\x12");
    ::chmod((card + "/glimbypixel.bin").c_str(), 0);
    ::chmod(card.c_str(), 0777);
    test_support::write_file(user.file("r.replay"), "-\n");
    std::string args[] = {user.program(), "--headless",     "--replay", user.file("r.replay"),
                          "--frame-log",  user.file("log"), "--sd",     card};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        if (!user.become()) _exit(120);
        execv(argv[0], argv);
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "run as " << user.who();
    EXPECT_EQ(shown_highscore(user.file("log")), "0");
}

// A save replaces what stands under the name with a plain two-byte file,
// and writes nothing outside the card: a link's target (holding a lower
// highscore, so the save goes ahead) stays as it was. A directory under the
// name cannot be replaced and stays, with its contents.
TEST(HostileSaveFile, SaveReplacesOnlyWithinTheCard) {
    TempDir dir;
    const std::string card = dir.file("card");
    const std::string name = card + "/glimbypixel.bin";
    const std::string outside = dir.file("outside");
    struct {
        const char* what;
        void (*make)(const std::string& name, const std::string& outside);
        bool replaced;
    } cases[] = {
        {"link", [](const std::string& n, const std::string& o) { std::filesystem::create_symlink(o, n); }, true},
        {"pipe", [](const std::string& n, const std::string&) { ::mkfifo(n.c_str(), 0600); }, true},
        {"directory",
         [](const std::string& n, const std::string&) {
             std::filesystem::create_directory(n);
             test_support::write_file(n + "/inside", "kept");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(card);
        std::filesystem::create_directory(card);
        test_support::write_file(outside, "\x05");
        c.make(name, outside);

        platform::sd_set_directory(card.c_str());
        game::state.highscore = 300;
        game::save_highscore();

        EXPECT_EQ(test_support::read_file(outside), "\x05");
        if (c.replaced) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
            EXPECT_EQ(test_support::read_file(name), "\x2c\x01");
        } else {
            EXPECT_EQ(test_support::read_file(name + "/inside"), "kept");
        }
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(card)) entries += entry.path() == name ? 1 : 100;
        EXPECT_EQ(entries, 1u) << "no temporary file left";
    }
    platform::sd_set_directory("");
}

// The files the window's start reads, each a pipe without a writer or a
// file of a gigabyte: each is skipped with one line and the start goes on
// (here to the missing display, status 2), without hanging and without
// reading them into memory.
TEST(HostileUserFiles, StartSkipsFilesThatAreNoFiles) {
    if (!GLIMBY_WINDOW) GTEST_SKIP() << "built without the window, which reads these files";
    const char* kinds[] = {"pipe", "gigabyte"};
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::vector<std::string> files = {dir.file("config/glimby-pixel/glimby-pixel.ini"),
                                                dir.file("config/user-dirs.dirs"),
                                                dir.file("state/glimby-pixel/window.ini")};
        for (const std::string& file : files) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            if (kind == "pipe") {
                ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            } else {
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
                ::close(fd);
            }
        }
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const Outcome outcome = test_support::run_binary({"--sd", dir.file("card")}, dir);
        EXPECT_EQ(outcome.status, 2) << outcome.error_output;
        for (const std::string& file : files) {
            const size_t at = outcome.error_output.find("glimby-pixel: " + file + ": ");
            EXPECT_NE(at, std::string::npos) << outcome.error_output;
            EXPECT_EQ(at + std::string("glimby-pixel: ").size(), outcome.error_output.rfind(file)) << "once";
        }
        EXPECT_NE(outcome.error_output.find("glimby-pixel: no display"), std::string::npos) << outcome.error_output;
        EXPECT_LT(outcome.max_rss_kb, 256 * 1024) << "peak " << outcome.max_rss_kb << " kB";
    }
}

}  // namespace
