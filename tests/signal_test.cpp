// SIGINT, SIGTERM and SIGHUP during a headless run: the frame loop ends
// after the frame in progress, the program shuts down cleanly (the frame log
// and the recording are complete, in whole lines) and exits with 128 + the
// signal, so an interrupted replay never looks like a finished one. A save in
// progress completes: the save file always holds the last highscore the run
// reached, whole.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::last_new_highscore;
using test_support::scoring_flights;
using test_support::TempDir;

class ProgramRun {
public:
    ProgramRun(const std::string& replay, const TempDir& dir) : log_(dir.file("log")) {
        std::vector<std::string> args{GLIMBY_BINARY, "--headless", "--replay",       replay,     "--frame-log",
                                      log_,          "--sd",       dir.file("card"), "--record", dir.file("rec")};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits until the frame log has grown to the given size, which shows
    // that frames are running; false if the program ended before.
    bool wait_for_log(off_t bytes) {
        struct stat st {};
        while (::stat(log_.c_str(), &st) != 0 || st.st_size < bytes) {
            int ignored = 0;
            if (pid_ < 0 || waitpid(pid_, &ignored, WNOHANG) != 0) return false;
            usleep(1000);
        }
        return true;
    }

    // Sends the signal and waits for the end: the exit status, or 1000 +
    // the signal if the program was killed by it.
    int stop_with(int signal_number) {
        kill(pid_, signal_number);
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

private:
    std::string log_;
    pid_t pid_ = -1;
};

// The log is whole: frames numbered 1, 2, 3, ... each with its CRC, and
// the text ends in a line feed.
void expect_complete_log(const std::string& path) {
    const std::string text = test_support::read_file(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto frames = test_support::read_frame_log(path);
    for (size_t i = 0; i < frames.size(); i++) {
        ASSERT_EQ(frames[i].number, i + 1);
        ASSERT_EQ(frames[i].crc.size(), 8u);
    }
}

// The recording plays again: whole lines only, as many frames as the log.
void expect_complete_recording(const TempDir& dir) {
    const std::string text = test_support::read_file(dir.file("rec"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const test_support::RunResult replayed = test_support::run_binary(
        {"--headless", "--replay", dir.file("rec"), "--sd", dir.file("card2"), "--frame-log", dir.file("log2")}, dir);
    EXPECT_EQ(replayed.status, 0) << replayed.error_output;
    EXPECT_EQ(test_support::read_frame_log(dir.file("log2")).size(),
              test_support::read_frame_log(dir.file("log")).size());
}

TEST(Signals, StopTheRunWithStatus128PlusSignal) {
    // SIGHUP comes when the terminal closes.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        // Input that changes now and then, so the recording has many lines.
        std::string replay;
        for (int i = 0; i < 20000; i++) replay += "B\n- *7\nL R touch=12,34 *3\n";
        test_support::write_file(dir.file("long.replay"), replay + "- *100000000\n");
        ProgramRun run(dir.file("long.replay"), dir);
        ASSERT_TRUE(run.wait_for_log(1));
        EXPECT_EQ(run.stop_with(signal_number), 128 + signal_number);
        EXPECT_EQ(test_support::read_file(dir.file("stderr")), "");
        expect_complete_log(dir.file("log"));
        expect_complete_recording(dir);
    }
}

TEST(Signals, SaveInProgressCompletes) {
    // Stopped around the first save (after about 10 kB of log), after a few
    // flights and after many.
    for (const off_t log_bytes : {1 << 10, 100 << 10, 400 << 10}) {
        SCOPED_TRACE(log_bytes);
        TempDir dir;
        std::filesystem::create_directory(dir.file("card"));
        test_support::write_file(dir.file("flights.replay"), scoring_flights(40));
        ProgramRun run(dir.file("flights.replay"), dir);
        ASSERT_TRUE(run.wait_for_log(log_bytes));
        EXPECT_EQ(run.stop_with(SIGTERM), 128 + SIGTERM);
        expect_complete_log(dir.file("log"));

        const int highscore = last_new_highscore(dir.file("log"));
        if (log_bytes >= 100 << 10) {
            EXPECT_GE(highscore, 1) << "the run saved";
        }
        const std::string save = dir.file("card/glimbypixel.bin");
        if (highscore < 0) {
            EXPECT_FALSE(std::filesystem::exists(save));
        } else {
            const std::string bytes = test_support::read_file(save);
            ASSERT_EQ(bytes.size(), 2u);
            EXPECT_EQ(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8, highscore);
        }
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("card"))) {
            (void)entry;
            entries++;
        }
        EXPECT_LE(entries, 1u) << "no temporary file left";
    }
}

// A file size limit (a full quota) raises SIGXFSZ at the save's write: the
// game ignores it, the save fails and keeps the old file, which is said once
// for both flights' saves, and the run goes on to its end, with status 1.
TEST(Signals, FileSizeLimitDoesNotEndTheGame) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("card"));
    test_support::write_file(dir.file("card/glimbypixel.bin"), std::string("\x01\x00", 2));
    test_support::write_file(dir.file("flights.replay"), scoring_flights(2));
    rlimit one_byte{};
    getrlimit(RLIMIT_FSIZE, &one_byte);
    one_byte.rlim_cur = 1;
    // The program inherits the limit; its standard error goes into a pipe,
    // which the limit does not cut.
    int error_pipe[2];
    ASSERT_EQ(pipe(error_pipe), 0);
    std::string args[] = {GLIMBY_BINARY, "--headless",    "--replay", dir.file("flights.replay"),
                          "--sd",        dir.file("card")};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        setrlimit(RLIMIT_FSIZE, &one_byte);
        dup2(error_pipe[1], 2);
        execv(argv[0], argv);
        _exit(121);
    }
    ::close(error_pipe[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    ::close(error_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(said, "glimby-pixel: the highscore could not be saved in " + dir.file("card") +
                        ": cannot write the new file (File too large)\n");
    EXPECT_EQ(test_support::read_file(dir.file("card/glimbypixel.bin")), std::string("\x01\x00", 2));
}

}  // namespace
