// Runs of the built program on a card that will not take a save: one the
// player cannot write to, one with a directory under the save's name, one
// whose lock another program holds and never lets go. Each time the game
// plays exactly the frames it plays on a good card (its pages as ever, "NEW
// HIGHSCORE!" included), the old file stays, the failure is said once on
// standard error however many saves fail, and the exit status is 1. A
// signal while a save waits for the lock ends the program at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "unprivileged.h"

namespace {

using test_support::Program;
using test_support::read_file;
using test_support::TempDir;
using test_support::time_bound;
using test_support::write_file;

// The old highscore on the card: 1, which the first flight beats.
const std::string old_save("\x01\x00", 2);

using test_support::lines_of;

// Three flights, each of which saves, on a card with the old highscore;
// the frame log and what was said.
struct Played {
    int status;
    std::vector<std::string> said;
    std::string log;
};

// `work` is where the replay, the log and what was said go; `user`, when
// given, runs the program.
Played play(const std::string& work, const std::string& card, const test_support::Unprivileged* user = nullptr) {
    write_file(work + "/flights.replay", test_support::scoring_flights(3));
    Program program({"--headless", "--replay", work + "/flights.replay", "--sd", card, "--frame-log", work + "/log"},
                    work + "/stderr", user);
    const int status = program.wait_for(time_bound);
    return {status, lines_of(program.error_output()), read_file(work + "/log")};
}

// The same flights on a good card, with the old highscore or none: the
// frames every other run must show.
std::string good_frames(bool with_old_save = true) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("card"));
    if (with_old_save) write_file(dir.file("card/glimbypixel.bin"), old_save);
    const Played played = play(dir.path(), dir.file("card"));
    EXPECT_EQ(played.status, 0);
    EXPECT_TRUE(played.said.empty());
    EXPECT_GE(test_support::last_new_highscore(dir.file("log")), 3) << "the flights saved";
    EXPECT_NE(read_file(dir.file("card/glimbypixel.bin")), old_save);
    return played.log;
}

// What is left on the card: the save file, or the directory under its name.
void expect_nothing_else(const std::string& card) {
    EXPECT_EQ(test_support::names_in(card), std::vector<std::string>{"glimbypixel.bin"});
}

// The line about a failed save, with the card's path.
std::string save_failed_line(const std::string& card, const std::string& problem) {
    return "glimby-pixel: the highscore could not be saved in " + card + ": " + problem;
}

// No permission, checked as a user whom permissions bind: said at the start
// and at the first save, not at the others.
TEST(CardFaults, CardThatCannotBeWrittenSaysSoOnce) {
    const test_support::Unprivileged user;
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    const std::string card = user.file("card");
    std::filesystem::create_directory(card);
    write_file(card + "/glimbypixel.bin", old_save);
    ::chmod(card.c_str(), 0555);
    const Played played = play(user.file("."), card, &user);
    EXPECT_EQ(played.status, 1) << "run as " << user.who();
    EXPECT_EQ(played.said,
              (std::vector<std::string>{"glimby-pixel: --sd " + card +
                                            ": cannot write to the directory: Permission denied; new highscores will "
                                            "not be kept",
                                        save_failed_line(card, "cannot create a file there (Permission denied)")}));
    EXPECT_TRUE(played.log == good_frames()) << "the frames differ from those on a good card";
    EXPECT_EQ(read_file(card + "/glimbypixel.bin"), old_save);
    expect_nothing_else(card);
}

// A directory under the save's name, which no user can replace with a file:
// said at the first save, not at the others.
TEST(CardFaults, DirectoryUnderTheSavesNameSaysSoOnce) {
    TempDir dir;
    const std::string card = dir.file("card");
    std::filesystem::create_directories(card + "/glimbypixel.bin");
    const Played played = play(dir.path(), card);
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.said, std::vector<std::string>{
                               save_failed_line(card, "cannot rename the new file over the old one (Is a directory)")});
    EXPECT_TRUE(played.log == good_frames(false)) << "the frames differ from those on a good card";
    expect_nothing_else(card);
}

// Holds the card's lock as another program would that never lets it go:
// frozen mid-save, or `flock -x DIR sleep infinity`.
class HeldLock {
public:
    explicit HeldLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Each save waits about a second and is dropped; the frames do not wait
// for it, and the run ends by itself.
TEST(CardFaults, LockNeverLetGoDropsTheSavesAndTheFramesGoOn) {
    const std::string frames = good_frames();
    TempDir dir;
    const std::string card = dir.file("card");
    std::filesystem::create_directory(card);
    write_file(card + "/glimbypixel.bin", old_save);
    const HeldLock other(card);
    ASSERT_TRUE(other.held());
    const Played played = play(dir.path(), card);
    EXPECT_EQ(played.status, 1) << "-1 is a run that waited for ever";
    EXPECT_EQ(played.said, std::vector<std::string>{
                               save_failed_line(card, "another program has held the directory's lock for a second")});
    EXPECT_TRUE(played.log == frames) << "the frames differ from those on a free card";
    EXPECT_EQ(read_file(card + "/glimbypixel.bin"), old_save);
    expect_nothing_else(card);
}

// A save waiting for the lock does not keep a signal waiting: the program
// ends with 128 + the signal, the save dropped, nothing left on the card.
TEST(CardFaults, SignalDuringTheWaitEndsAtOnce) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        const std::string card = dir.file("card");
        std::filesystem::create_directory(card);
        write_file(card + "/glimbypixel.bin", old_save);
        const HeldLock other(card);
        ASSERT_TRUE(other.held());
        // A flight that saves, then a long wait in the game-over page.
        write_file(dir.file("r.replay"), test_support::scoring_flights(1) + "- clock=44 *100000000\n");
        Program program({"--headless", "--replay", dir.file("r.replay"), "--sd", card, "--frame-log", dir.file("log")},
                        dir.file("stderr"));
        while (program.running() && test_support::last_new_highscore(dir.file("log")) < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(program.running());
        kill(program.pid(), signal_number);
        EXPECT_EQ(program.wait_for(time_bound), 128 + signal_number);
        const std::vector<std::string> said = lines_of(program.error_output());
        ASSERT_EQ(said.size(), 1u) << program.error_output();
        // Said as it happened: given up on the signal, or after its second.
        EXPECT_EQ(said[0].rfind("glimby-pixel: the highscore could not be saved in " + card + ": ", 0), 0u) << said[0];
        EXPECT_EQ(read_file(card + "/glimbypixel.bin"), old_save);
        expect_nothing_else(card);
    }
}

}  // namespace
