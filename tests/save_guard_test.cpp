// The stored highscore never goes down: a save replaces the file only when
// it holds no higher value and can be read, and two programs on one card
// take turns for the read, the comparison and the rename. Temporary files
// that crashed saves left behind are cleared at the next load, but never
// one that a save elsewhere is still writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/highscore.h"
#include "platform/storage.h"
#include "test_support.h"
#include "unprivileged.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr const char* save_name = "glimbypixel.bin";

std::string stored(uint16_t value) {
    return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

using test_support::names_in;

class SaveGuard : public ::testing::Test {
protected:
    void SetUp() override {
        game::state = {};
        platform::sd_set_directory(card_.path().c_str());
    }
    void TearDown() override {
        game::state = {};
        platform::sd_set_directory("");
    }

    // This program loads (from whatever the card holds then), something
    // happens on the card, then this program saves `raised`.
    template <typename Meanwhile>
    void load_then_save(uint16_t raised, Meanwhile meanwhile) {
        game::load_highscore();
        meanwhile();
        game::state.highscore = raised;
        game::save_highscore();
    }

    std::string save_path() const { return card_.file(save_name); }

    TempDir card_;
};

// Another program on the card saved after this one loaded: the higher value
// of the two stays, whoever saves last.
TEST_F(SaveGuard, HigherValueOnTheCardStays) {
    struct Case {
        const char* name;
        std::optional<std::string> at_load;  // the file when this program loads
        std::optional<std::string> other;    // what the other program saved since
        uint16_t raised;                     // this program's save
        std::string after;
    };
    const Case cases[] = {
        {"other saved 40 after this loaded 0; this saves 1", std::nullopt, stored(40), 1, stored(40)},
        {"other saved 40 over 5; this saves 39", stored(5), stored(40), 39, stored(40)},
        {"other saved 40; this saves 41", stored(5), stored(40), 41, stored(41)},
        {"other saved the same value", stored(5), stored(40), 40, stored(40)},
        {"nobody else saved", stored(5), std::nullopt, 6, stored(6)},
        {"a one-byte file counts as its byte", std::nullopt, std::string("\x07"), 6, std::string("\x07")},
        {"a longer file counts by its first two bytes", std::nullopt, stored(300) + "junk", 299, stored(300) + "junk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(save_path());
        if (c.at_load) write_file(save_path(), *c.at_load);
        game::state = {};
        load_then_save(c.raised, [&] {
            if (c.other) write_file(save_path(), *c.other);
        });
        EXPECT_EQ(read_file(save_path()), c.after);
        EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{save_name}) << "no temporary file left";
    }
}

// A save file that cannot be read loads as 0, but it may hold any highscore:
// the save keeps it rather than replace it with a lower one. The load and the
// save run in a child, as a user whom file permissions bind.
TEST_F(SaveGuard, UnreadableFileIsKept) {
    const test_support::Unprivileged user(test_support::Unprivileged::Runs::in_process);
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    const std::string card = user.file("card");
    const std::string save = card + "/" + save_name;
    ASSERT_TRUE(std::filesystem::create_directory(card));
    write_file(save, stored(1000));
    ::chmod(card.c_str(), 0777);
    ::chmod(save.c_str(), 0);
    platform::sd_set_directory(card.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        if (!user.become()) _exit(120);
        game::load_highscore();
        if (game::state.highscore != 0) _exit(10);
        game::state.highscore = 40;
        game::save_highscore();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "run as " << user.who();
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u) << "the file stays as it was";
    ::chmod(save.c_str(), 0600);  // for this user to read it, as it may not be root
    EXPECT_EQ(read_file(save), stored(1000));
    EXPECT_EQ(names_in(card), std::vector<std::string>{save_name}) << "no temporary file left";
}

// Holds the lock that a program on the card takes for its comparison and
// rename, as another program in the middle of its save would.
class CardLock {
public:
    explicit CardLock(const std::string& card) : fd_(::open(card.c_str(), O_RDONLY | O_DIRECTORY)) {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~CardLock() { release(); }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    bool locked() const { return locked_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool locked_ = false;
};

// The other program's save renames its 40 into place while it holds the
// lock; this program, which loaded 0 and saves 1, waits for it and then
// finds the 40. Without the wait it would read the file before the 40 is
// there and rename its 1 over it.
TEST_F(SaveGuard, SavesOnOneCardTakeTurns) {
    CardLock other(card_.path());
    ASSERT_TRUE(other.locked());
    const pid_t saver = fork();
    if (saver == 0) {
        other.release();  // the child's copy of the lock is no program's
        game::load_highscore();
        game::state.highscore = 1;
        game::save_highscore();
        _exit(0);
    }
    // A child that is not done after half a second is waiting for the lock
    // (the save takes microseconds); one that is done did not wait.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 50 && done == 0; i++) {
        usleep(10000);
        done = waitpid(saver, &status, WNOHANG);
    }
    EXPECT_EQ(done, 0) << "the save went ahead while another program held the card";
    write_file(card_.file("other.tmp"), stored(40));
    std::filesystem::rename(card_.file("other.tmp"), save_path());
    other.release();
    if (done == 0) waitpid(saver, &status, 0);
    EXPECT_EQ(read_file(save_path()), stored(40));
    EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{save_name}) << "no temporary file left";
}

// Temporary files of saves killed on the way are cleared by the next load;
// one that a live save is writing (it holds it locked) stays, and so does
// every file that only looks a little like one.
TEST_F(SaveGuard, StaleTemporariesAreCleared) {
    const std::vector<std::string> stale = {"glimbypixel.bin.AbC123", "glimbypixel.bin.zzzzzz"};
    const std::vector<std::string> others = {
        "glimbypixel.bin.live00",   // locked below: a save in progress
        "glimbypixel.bin.ab-123",   // not a temporary name
        "glimbypixel.bin.abcdefg",  // seven characters
        "glimbypixel.bin.",         // none
        "notes.txt.abcdef",         // another file's
        "glimbypixel.bin.tmp1234",
    };
    write_file(save_path(), stored(7));
    for (const std::string& name : stale) write_file(card_.file(name), stored(9));
    for (const std::string& name : others) write_file(card_.file(name), "x");
    std::filesystem::create_directory(card_.file("glimbypixel.bin.dir123"));
    const int live = ::open(card_.file("glimbypixel.bin.live00").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    game::load_highscore();
    ::close(live);

    EXPECT_EQ(game::state.highscore, 7);
    std::vector<std::string> kept = others;
    kept.push_back(save_name);
    kept.push_back("glimbypixel.bin.dir123");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(card_.path()), kept);
}

// While another program saves on the card, its temporary file is not yet
// locked for a moment: the clean-up leaves the whole card alone then.
TEST_F(SaveGuard, BusyCardIsLeftAlone) {
    write_file(card_.file("glimbypixel.bin.AbC123"), stored(9));
    {
        CardLock other(card_.path());
        ASSERT_TRUE(other.locked());
        game::load_highscore();
    }
    EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{"glimbypixel.bin.AbC123"});
    game::load_highscore();
    EXPECT_TRUE(names_in(card_.path()).empty());
}

}  // namespace
