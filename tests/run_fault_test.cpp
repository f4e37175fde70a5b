// Runs of the built program that must not hang, lose an output or end in a
// misleading "success": a first line that never ends, a signal during the
// replay's check, outputs on one file, frames to dump that never come,
// outputs that cannot be written, a replay that changes while it plays,
// paths that would break a one-line message and a card that cannot be used.
// Every run has a time bound of its own, so a hang fails its case quickly.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "unprivileged.h"

namespace {

using test_support::Program;
using test_support::read_file;
using test_support::TempDir;
using test_support::time_bound;
using test_support::write_file;

using test_support::in_directory;
using test_support::Outcome;

Outcome run(const std::vector<std::string>& args, const TempDir& dir) { return test_support::run_program(args, dir); }

Outcome run(const std::vector<std::string>& args, const test_support::Unprivileged& user) {
    Program program(args, user.file("stderr"), &user);
    const int status = program.wait_for(time_bound);
    return {status, program.error_output()};
}

// Exactly one line on standard error.
void expect_one_line(const std::string& said) {
    EXPECT_FALSE(said.empty());
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Frames in a recording: each line counts once, or N times with *N.
uint64_t recorded_frames(const std::string& path) {
    std::istringstream lines(read_file(path));
    std::string line;
    uint64_t frames = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t star = line.find('*');
        frames += star == std::string::npos ? 1 : std::stoull(line.substr(star + 1));
    }
    return frames;
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    text.reserve(line.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; i++) text += line;
    return text;
}

// A first line that never ends is refused after byte 4097, not read to its
// end: a sparse file of 64 GiB and the kernel's endless page map.
TEST(RunFaults, EndlessFirstLineIsRefusedAtOnce) {
    TempDir dir;
    const std::string sparse = dir.file("sparse.replay");
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
        ::close(fd);
    }
    for (const std::string& replay : {sparse, std::string("/proc/self/pagemap")}) {
        SCOPED_TRACE(replay);
        const Outcome outcome = run({"--headless", "--replay", replay, "--sd", dir.file("card")}, dir);
        EXPECT_EQ(outcome.status, 2) << "-1 is a run that did not end in time";
        EXPECT_EQ(outcome.said, replay + ":1: line longer than 4096 bytes\n");
    }
}

// The position the program has read the file to through its descriptor
// for it, -1 while it has none open.
long long read_position(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return -1;
    long long position = -1;
    while (const dirent* entry = ::readdir(dir)) {
        char target[4096];
        const ssize_t length = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0 || std::string(target, static_cast<size_t>(length)) != path) continue;
        const std::string info = read_file("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        if (info.rfind("pos:", 0) == 0) position = std::stoll(info.substr(4));
    }
    ::closedir(dir);
    return position;
}

// A signal while the replay is being checked, before any frame, ends the
// program at once with 128 + the signal. The replay's last line is bad, so
// a check that ran on to its end would say so and exit with 2.
TEST(RunFaults, SignalDuringTheCheckEndsAtOnce) {
    TempDir dir;
    const std::string replay = dir.file("long.replay");
    write_file(replay, repeated("A B X Y L R touch=319,239 clock=12345678901\n", 3000000) + "JUMP\n");
    const off_t size = static_cast<off_t>(std::filesystem::file_size(replay));
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        Program program({"--headless", "--replay", replay, "--frame-log", dir.file("log"), "--sd", dir.file("card")},
                        dir.file("stderr"));
        long long position = -1;
        while (program.running() && (position = read_position(program.pid(), replay)) <= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_GT(position, 0) << "the check had begun";
        ASSERT_LT(position, size) << "and not yet ended";
        kill(program.pid(), signal_number);
        EXPECT_EQ(program.wait_for(time_bound), 128 + signal_number);
        EXPECT_EQ(program.error_output(), "");
        EXPECT_FALSE(std::filesystem::exists(dir.file("log"))) << "no frame ran";
    }
}

struct ClashCase {
    const char* name;
    std::function<void(const TempDir&)> make;  // files in place before the run
    std::vector<std::string> args;             // $D stands for the directory
    std::vector<const char*> named;            // what the message names
};

// Two outputs on one file, or an output on the replay, would leave only
// one of them: refused with status 2 before any file is written, whether the
// file is there already (found by device and inode) or still to be made
// (found by its directory and name).
TEST(RunFaults, OutputsOnOneFileAreRefused) {
    const auto nothing = [](const TempDir&) {};
    const ClashCase cases[] = {
        {"recording and frame log on one new file",
         nothing,
         {"--record", "$D/out", "--frame-log", "$D/out"},
         {"--record", "--frame-log"}},
        {"the same new file by two paths",
         nothing,
         {"--record", "$D/out", "--frame-log", "$D/./out"},
         {"--record", "--frame-log"}},
        {"a hard link to an existing file",
         [](const TempDir& d) {
             write_file(d.file("out"), "kept");
             std::filesystem::create_hard_link(d.file("out"), d.file("hard"));
         },
         {"--record", "$D/out", "--frame-log", "$D/hard"},
         {"--record", "--frame-log"}},
        {"a dangling link to the other output",
         [](const TempDir& d) { std::filesystem::create_symlink(d.file("target"), d.file("link")); },
         {"--record", "$D/link", "--frame-log", "$D/target"},
         {"--record", "--frame-log"}},
        {"the recording as an image of a dump directory still to be made",
         nothing,
         {"--record", "$D/dump/top-000005.png", "--dump-dir", "$D/dump/", "--dump-frames", "5"},
         {"--record", "top-000005.png"}},
        {"the frame log as an image in an existing dump directory",
         [](const TempDir& d) { std::filesystem::create_directory(d.file("dump")); },
         {"--frame-log", "$D/dump/bottom-000001.png", "--dump-dir", "$D/dump", "--dump-frames", "3,1"},
         {"--frame-log", "bottom-000001.png"}},
        {"an image that is a hard link to the frame log",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("dump"));
             write_file(d.file("log"), "kept");
             std::filesystem::create_hard_link(d.file("log"), d.file("dump/top-000002.png"));
         },
         {"--frame-log", "$D/log", "--dump-dir", "$D/dump", "--dump-frames", "2"},
         {"--frame-log", "top-000002.png"}},
        {"an image that is a dangling link to the recording",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("dump"));
             std::filesystem::create_symlink(d.file("rec"), d.file("dump/top-1234567.png"));
         },
         {"--record", "$D/rec", "--dump-dir", "$D/dump", "--dump-frames", "1234567"},
         {"--record", "top-1234567.png"}},
        {"the replay as one of the images",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("dump"));
             write_file(d.file("dump/top-000001.png"), "- *3\n");
         },
         {"--replay", "$D/dump/top-000001.png", "--dump-dir", "$D/dump", "--dump-frames", "1"},
         {"--replay", "top-000001.png"}},
    };
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("good.replay"), "- *3\n");
        c.make(dir);
        std::vector<std::string> args = {"--headless", "--replay", dir.file("good.replay"), "--sd", dir.file("card")};
        for (const std::string& a : in_directory(c.args, dir)) args.push_back(a);
        const Outcome outcome = run(args, dir);
        EXPECT_EQ(outcome.status, 2);
        expect_one_line(outcome.said);
        EXPECT_EQ(outcome.said.rfind("glimby-pixel: ", 0), 0u) << outcome.said;
        for (const char* named : c.named) EXPECT_TRUE(contains(outcome.said, named)) << outcome.said;
        for (const char* kept : {"out", "log"}) {
            if (std::filesystem::exists(dir.file(kept))) {
                EXPECT_EQ(read_file(dir.file(kept)), "kept");
            }
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("rec")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("target")));
    }
}

// Names that only look alike are different files: those runs go ahead.
TEST(RunFaults, OutputsOnDifferentFilesRun) {
    const std::vector<std::vector<std::string>> cases = {
        {"--record", "$D/dump/top-000007.png", "--dump-dir", "$D/dump", "--dump-frames", "2"},
        {"--record", "$D/dump/top-2.png", "--dump-dir", "$D/dump", "--dump-frames", "2"},
        {"--record", "$D/dump/top-000002.png.txt", "--dump-dir", "$D/dump", "--dump-frames", "2"},
        {"--record", "$D/top-000002.png", "--dump-dir", "$D/dump", "--dump-frames", "2"},
        {"--record", "$D/out", "--frame-log", "$D/dump/out"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        SCOPED_TRACE(c[1]);
        write_file(dir.file("good.replay"), "- *3\n");
        std::filesystem::create_directory(dir.file("dump"));
        std::vector<std::string> args = {"--headless", "--replay", dir.file("good.replay"), "--sd", dir.file("card")};
        for (const std::string& a : in_directory(c, dir)) args.push_back(a);
        const Outcome outcome = run(args, dir);
        EXPECT_EQ(outcome.status, 0) << outcome.said;
        EXPECT_EQ(outcome.said, "");
    }
}

// Frames to dump that the run never reaches are named, with status 1.
TEST(RunFaults, UnreachedDumpFramesAreReported) {
    TempDir dir;
    write_file(dir.file("r.replay"), "- *60\n");
    const std::vector<std::string> base = {"--headless",     "--replay",   dir.file("r.replay"), "--sd",
                                           dir.file("card"), "--dump-dir", dir.file("dump"),     "--dump-frames"};
    std::vector<std::string> args = base;
    args.push_back("999999999,5,100");
    Outcome outcome = run(args, dir);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.said, "glimby-pixel: --dump-frames: the run ended at frame 60, before frames 100,999999999\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("dump/top-000005.png")));

    args = base;
    args.push_back("60,1");
    outcome = run(args, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    EXPECT_EQ(outcome.said, "");
    EXPECT_TRUE(std::filesystem::exists(dir.file("dump/bottom-000060.png")));
}

// An output that cannot be written stops a headless run at its first failed
// write, with one line naming it and status 1, instead of running on to the
// end for nothing. The other outputs show where the run stopped.
TEST(RunFaults, FailedWriteStopsTheHeadlessRun) {
    {
        SCOPED_TRACE("frame log on a full disk");
        TempDir dir;
        write_file(dir.file("r.replay"), "- *20000\n");
        const Outcome outcome = run({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"),
                                     "--frame-log", "/dev/full", "--record", dir.file("rec")},
                                    dir);
        EXPECT_EQ(outcome.status, 1);
        expect_one_line(outcome.said);
        EXPECT_EQ(outcome.said.rfind("glimby-pixel: /dev/full: cannot write the frame log", 0), 0u) << outcome.said;
        // The log's buffer of a few kilobytes is written within a few
        // hundred frames.
        const uint64_t frames = recorded_frames(dir.file("rec"));
        EXPECT_GE(frames, 1u);
        EXPECT_LT(frames, 1000u);
    }
    {
        SCOPED_TRACE("recording on a full disk");
        TempDir dir;
        write_file(dir.file("r.replay"), repeated("A\n-\n", 10000));
        const Outcome outcome = run({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"),
                                     "--record", "/dev/full", "--frame-log", dir.file("log")},
                                    dir);
        EXPECT_EQ(outcome.status, 1);
        expect_one_line(outcome.said);
        EXPECT_EQ(outcome.said.rfind("glimby-pixel: /dev/full: cannot write the recording", 0), 0u) << outcome.said;
        const size_t frames = test_support::read_frame_log(dir.file("log")).size();
        EXPECT_GE(frames, 1u);
        EXPECT_LT(frames, 10000u);
    }
    {
        SCOPED_TRACE("frame image on a full disk");
        TempDir dir;
        write_file(dir.file("r.replay"), "- *200\n");
        std::filesystem::create_directory(dir.file("dump"));
        std::filesystem::create_symlink("/dev/full", dir.file("dump/top-000001.png"));
        const Outcome outcome =
            run({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"), "--frame-log",
                 dir.file("log"), "--dump-dir", dir.file("dump"), "--dump-frames", "1"},
                dir);
        EXPECT_EQ(outcome.status, 1);
        expect_one_line(outcome.said);
        EXPECT_TRUE(contains(outcome.said, "top-000001.png: cannot write the frame image")) << outcome.said;
        EXPECT_EQ(test_support::read_frame_log(dir.file("log")).size(), 1u);
    }
}

struct ChangeCase {
    const char* name;
    void (*change)(const std::string& replay, const std::string& dir);
    bool changed;
};

// A replay that changes after its check, while it plays, ends the run with
// a message naming it and status 1; one replaced by another file under its
// name plays on as it was checked, from the file that was opened.
TEST(RunFaults, ReplayChangedWhilePlayingIsReported) {
    const ChangeCase cases[] = {
        {"cut to nothing", [](const std::string& r, const std::string&) { std::filesystem::resize_file(r, 0); }, true},
        {"cut in half",
         [](const std::string& r, const std::string&) {
             std::filesystem::resize_file(r, std::filesystem::file_size(r) / 2);
         },
         true},
        {"last line rewritten in place",
         [](const std::string& r, const std::string&) {
             const int fd = ::open(r.c_str(), O_WRONLY);
             (void)!::pwrite(fd, "A", 1, static_cast<off_t>(std::filesystem::file_size(r)) - 2);
             ::close(fd);
         },
         true},
        {"grown",
         [](const std::string& r, const std::string&) {
             FILE* f = std::fopen(r.c_str(), "ab");
             std::fputs("- *5\n", f);
             std::fclose(f);
         },
         true},
        {"replaced under its name",
         [](const std::string& r, const std::string& d) {
             write_file(d + "/other", "A\n");
             std::filesystem::rename(d + "/other", r);
         },
         false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string replay = dir.file("r.replay");
        write_file(replay, repeated("-\n", 200000));
        // The recording is made after the check: once it is there, the
        // frames are about to run or running.
        Program program({"--headless", "--replay", replay, "--sd", dir.file("card"), "--record", dir.file("rec")},
                        dir.file("stderr"));
        while (program.running() && !std::filesystem::exists(dir.file("rec"))) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(program.running()) << "the run ended before the change";
        c.change(replay, dir.path());
        const int status = program.wait_for(time_bound);
        const std::string said = program.error_output();
        if (c.changed) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(said, "glimby-pixel: " + replay + ": the replay changed while it played; its run ended there\n");
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(said, "");
            EXPECT_EQ(recorded_frames(dir.file("rec")), 200000u);
        }
    }
}

// A path with a line feed or another control character is quoted in the
// message, which stays one line.
TEST(RunFaults, ControlCharactersInPathsAreQuoted) {
    TempDir dir;
    const std::string replay = dir.file("bad\nname\x01.replay");
    write_file(replay, "JUMP\n");
    Outcome outcome = run({"--headless", "--replay", replay, "--sd", dir.file("card")}, dir);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.said, "'" + dir.path() + "/bad\\nname\\x01.replay':1: unknown token 'JUMP'\n");

    write_file(dir.file("plain\tfile"), "");
    outcome = run({"--headless", "--replay", dir.file("ok.replay"), "--sd", dir.file("plain\tfile")}, dir);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.said, "glimby-pixel: --sd '" + dir.path() + "/plain\\tfile': not a directory\n");
}

// The highscore that the title page of the first frame shows.
std::string shown_highscore(const std::string& log) {
    const auto frames = test_support::read_frame_log(log);
    if (frames.empty() || frames[0].text.size() < 20) return "(no title page)";
    const std::string row = frames[0].text[19].substr(18);
    return row.substr(0, row.find(' '));
}

// An explicit --sd directory that is there but cannot be used is a missing
// card, as one that is not there: the game runs from highscore 0. But it
// says so, in one line.
TEST(RunFaults, UnusableCardSaysSoAndRunsWithout) {
    const test_support::Unprivileged user;
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    write_file(user.file("r.replay"), "-\n");
    std::filesystem::create_directory(user.file("locked"));
    write_file(user.file("locked/glimbypixel.bin"), "\x34\x12");
    std::filesystem::create_directory(user.file("locked/card"));
    ::chmod(user.file("locked").c_str(), 0);
    std::string too_long = user.file("card");
    while (too_long.size() < 5000) too_long += "/card";
    const struct {
        const char* name;
        std::string card;
    } cases[] = {
        {"no permission", user.file("locked")},
        {"below a directory without permission", user.file("locked/card")},
        {"a path too long", too_long},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(user.file("log"));
        const Outcome outcome = run(
            {"--headless", "--replay", user.file("r.replay"), "--frame-log", user.file("log"), "--sd", c.card}, user);
        EXPECT_EQ(outcome.status, 0) << "run as " << user.who() << ": " << outcome.said;
        expect_one_line(outcome.said);
        EXPECT_EQ(outcome.said.rfind("glimby-pixel: --sd ", 0), 0u) << outcome.said;
        EXPECT_TRUE(contains(outcome.said, "the highscore will not be kept")) << outcome.said;
        EXPECT_EQ(shown_highscore(user.file("log")), "0");
    }
}

}  // namespace
