// The outputs of a run against links, pipes and the lists that ask for
// them: an output is never written through a link onto another file nor
// onto the save file, the null device takes any number of them, a pipe whose
// reader goes away is a failed write, one whose reader stalls does not hold
// up a stop, and frames asked for by a closed range stay asked for beside an
// open range. Every run has a time bound of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Program;
using test_support::read_file;
using test_support::TempDir;
using test_support::time_bound;
using test_support::write_file;

using test_support::in_directory;
using test_support::Outcome;

Outcome run(const std::vector<std::string>& args, const TempDir& dir) { return test_support::run_program(args, dir); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool is_plain_file(const std::string& path) {
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
}

// A file of its own: whole lines, the last one ended.
void expect_whole_lines(const std::string& path) {
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.back(), '\n') << path;
}

struct LinkCase {
    const char* name;
    std::function<void(const TempDir&)> make;  // files in place before the run
    std::vector<std::string> args;             // $D stands for the directory
    int status;
    const char* said;                // part of the one line said, or "" for none
    std::vector<const char*> plain;  // files the run made plain files of its own
};

// The card holds the highscore 42 and there is a file `victim` that is no
// output; whatever links to them, neither is written. An output on the save
// file is refused before anything is written; a link under an output's
// name is replaced by a file of the run's own, and so is a file there that
// has another name too.
TEST(OutputFaults, OutputsNeverWriteThroughLinks) {
    const auto nothing = [](const TempDir&) {};
    const auto dump_link_to = [](const std::string& target) {
        return [target](const TempDir& d) {
            std::filesystem::create_directory(d.file("dump"));
            std::filesystem::create_symlink(d.path() + "/" + target, d.file("dump/top-000001.png"));
        };
    };
    const LinkCase cases[] = {
        {"the recording on the save file",
         nothing,
         {"--record", "$D/card/glimbypixel.bin"},
         2,
         "--record $D/card/glimbypixel.bin: that is the save file of the card",
         {}},
        {"the frame log through a link to the save file",
         [](const TempDir& d) { std::filesystem::create_symlink(d.file("card/glimbypixel.bin"), d.file("link")); },
         {"--frame-log", "$D/link"},
         2,
         "that is the save file of the card",
         {}},
        {"an image in the dump directory linking to the save file",
         dump_link_to("card/glimbypixel.bin"),
         {"--dump-dir", "$D/dump", "--dump-frames", "1"},
         2,
         "top-000001.png",
         {}},
        {"the recording through a link to another file",
         [](const TempDir& d) { std::filesystem::create_symlink(d.file("victim"), d.file("link")); },
         {"--record", "$D/link"},
         0,
         "",
         {"link"}},
        {"an image linking to another file",
         dump_link_to("victim"),
         {"--dump-dir", "$D/dump", "--dump-frames", "1"},
         0,
         "",
         {"dump/top-000001.png"}},
        {"the frame log on a hard link of another file",
         [](const TempDir& d) { std::filesystem::create_hard_link(d.file("victim"), d.file("log")); },
         {"--frame-log", "$D/log"},
         0,
         "",
         {"log"}},
        {"both on the null device", nothing, {"--frame-log", "/dev/null", "--record", "/dev/null"}, 0, "", {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.file("card"));
        write_file(dir.file("card/glimbypixel.bin"), "\x2a");
        write_file(dir.file("victim"), "kept");
        write_file(dir.file("r.replay"), "- *3\n");
        c.make(dir);
        std::vector<std::string> args = {"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card")};
        for (const std::string& a : in_directory(c.args, dir)) args.push_back(a);
        const Outcome outcome = run(args, dir);
        EXPECT_EQ(outcome.status, c.status) << outcome.said;
        if (c.said[0] == '\0') {
            EXPECT_EQ(outcome.said, "");
        } else {
            EXPECT_TRUE(contains(outcome.said, in_directory({c.said}, dir)[0])) << outcome.said;
            EXPECT_EQ(outcome.said.find('\n'), outcome.said.size() - 1) << outcome.said;
        }
        EXPECT_EQ(read_file(dir.file("card/glimbypixel.bin")), "\x2a");
        EXPECT_EQ(read_file(dir.file("victim")), "kept");
        for (const char* made : c.plain) {
            EXPECT_TRUE(is_plain_file(dir.file(made))) << made;
            EXPECT_NE(read_file(dir.file(made)), "kept") << made;
        }
    }
}

// A frame log into a pipe whose reader has gone (| head -c 100) is a failed
// write: one line, status 1, and the recording complete in whole lines.
TEST(OutputFaults, ClosedPipeIsAFailedWrite) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.file("r.replay"), "A\n- *9\nB\n- *1000000\n");
    Program program({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"), "--frame-log", fifo,
                     "--record", dir.file("rec")},
                    dir.file("stderr"));
    // Opened once the program has opened its end: like head, take 100 bytes
    // and go.
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char bytes[100];
    size_t taken = 0;
    for (ssize_t got; taken < sizeof bytes && (got = ::read(reader, bytes + taken, sizeof bytes - taken)) > 0;) {
        taken += static_cast<size_t>(got);
    }
    ::close(reader);
    EXPECT_EQ(program.wait_for(time_bound), 1);
    EXPECT_EQ(program.error_output(), "glimby-pixel: " + fifo + ": cannot write the frame log: Broken pipe\n");
    expect_whole_lines(dir.file("rec"));
    EXPECT_EQ(read_file(dir.file("rec")).rfind("# glimby-pixel recording", 0), 0u);
}

// A reader that takes nothing more does not hold up SIGTERM: the program
// gives it about a second, says so and ends with 143.
TEST(OutputFaults, StalledReaderDoesNotHoldUpTheStop) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.file("r.replay"), "- *100000000\n");
    Program program({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"), "--frame-log", fifo},
                    dir.file("stderr"));
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    // The log's writes are nearly a page each: the pipe is full once it
    // holds more than all its pages but one. The program waits for its
    // reader then, in poll (where the kernel says so).
    const int room = ::fcntl(reader, F_GETPIPE_SZ);
    const std::string main_thread =
        "/proc/" + std::to_string(program.pid()) + "/task/" + std::to_string(program.pid()) + "/wchan";
    int held = 0;
    while (program.running() && (::ioctl(reader, FIONREAD, &held) != 0 || held <= room - 4096 ||
                                 (read_file(main_thread) != "0" && !contains(read_file(main_thread), "poll")))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(program.running());
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait_for(time_bound), 128 + SIGTERM) << "-1 is a program still waiting for its reader";
    EXPECT_EQ(program.error_output(), "glimby-pixel: " + fifo +
                                          ": cannot write the frame log: its reader took nothing for a second "
                                          "after the stop\n");
    ::close(reader);
}

// The frames asked for by number or by a closed range are named when the
// run ends before them, also where an open range covers them too.
TEST(OutputFaults, ClosedRangesStayClosedBesideOpenOnes) {
    const struct {
        const char* list;
        const char* named;
    } cases[] = {
        {"1-3,4-", "2-3,4-"},
        {"1-18446744073709551615", "2-18446744073709551615"},
        {"1,1-,5", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        TempDir dir;
        write_file(dir.file("r.replay"), "-\n");
        const Outcome outcome = run({"--headless", "--replay", dir.file("r.replay"), "--sd", dir.file("card"),
                                     "--dump-dir", dir.file("dump"), "--dump-frames", c.list},
                                    dir);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.said, std::string("glimby-pixel: --dump-frames: the run ended at frame 1, before frame") +
                                    (std::string(c.named).find_first_of(",-") != std::string::npos ? "s " : " ") +
                                    c.named + "\n");
    }
}

}  // namespace
