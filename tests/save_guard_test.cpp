// The stored highscore never goes down: a save replaces the file only when
// it holds no higher value and can be read, and two programs on one card
// take turns for the read, the comparison and the rename, waiting about a
// second at most for each other. Temporary files that killed saves left
// behind are cleared at the next load; the user's own files never are,
// whatever their names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/game_state.h"
#include "game/highscore.h"
#include "platform/file_replace.h"
#include "platform/port.h"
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
        platform::platform_reset();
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
        platform::SaveFailure failure;
        EXPECT_FALSE(platform::sd_take_save_failure(&failure)) << "a file kept by the rule is no failure";
    }
}

// Whether the last save failed saying `problem`; the child's exit status.
int failed_saying(const char* problem) {
    platform::SaveFailure failure;
    return platform::sd_take_save_failure(&failure) && failure.problem.find(problem) != std::string::npos ? 0 : 11;
}

// A save file that cannot be read loads as 0, but it may hold any highscore:
// the save keeps it rather than replace it with a lower one, and says so.
// The load and the save run in a child, as a user whom file permissions
// bind.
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
        _exit(failed_saying("cannot read the file that is there, so it is kept (Permission denied)"));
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
// rename, as another program in the middle of its save would, or one
// stopped there, or `flock -x DIR sleep infinity`.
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

// The child's exit status once it ends by itself; -1 if it has not within
// a minute, which no save of a tiny file on a loaded machine comes near.
int ended_by_itself(pid_t child) {
    int status = 0;
    for (int i = 0; i < 6000; i++) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// While another program holds the card, a save renames nothing; it waits
// for the other (which renames its 40 into place) and then finds the 40,
// or, if the other takes over a second, gives up. Either way the 40 stays.
// Without the lock this program, which loaded 0 and saves 1, would read the
// file before the 40 is there and rename its 1 over it.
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
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(std::filesystem::exists(save_path())) << "the save went ahead while another program held the card";
    }
    write_file(card_.file("other.tmp"), stored(40));
    std::filesystem::rename(card_.file("other.tmp"), save_path());
    other.release();
    EXPECT_EQ(ended_by_itself(saver), 0);
    EXPECT_EQ(read_file(save_path()), stored(40));
    EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{save_name}) << "no temporary file left";
}

// A lock that is never let go (a program frozen mid-save, or flock -x DIR
// sleep infinity) holds a save up for about a second: then it is dropped,
// with its reason, and the program goes on.
TEST_F(SaveGuard, LockNeverLetGoDropsTheSave) {
    write_file(save_path(), stored(5));
    CardLock other(card_.path());
    ASSERT_TRUE(other.locked());
    const pid_t saver = fork();
    if (saver == 0) {
        other.release();
        game::load_highscore();
        game::state.highscore = 6;
        game::save_highscore();
        _exit(failed_saying("another program has held the directory's lock for a second"));
    }
    EXPECT_EQ(ended_by_itself(saver), 0);
    EXPECT_EQ(read_file(save_path()), stored(5));
    EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{save_name}) << "no temporary file left";
}

// The player's own files are never taken for temporary files of a save,
// however much they look like one.
TEST_F(SaveGuard, UsersOwnFilesAreLeftAlone) {
    const std::vector<std::string> users = {
        "glimbypixel.bin.backup", "glimbypixel.bin.before",  "glimbypixel.bin.123456",  "glimbypixel.bin.orig00",
        "glimbypixel.bin.AbC123", "glimbypixel.bin.ab-123",  "glimbypixel.bin.abcdefg", "glimbypixel.bin.",
        "notes.txt.abcdef",       "glimbypixel.bin.tmp1234",
    };
    write_file(save_path(), stored(7));
    for (const std::string& name : users) write_file(card_.file(name), stored(9));
    std::filesystem::create_directory(card_.file("glimbypixel.bin.dir123"));

    game::load_highscore();

    EXPECT_EQ(game::state.highscore, 7);
    std::vector<std::string> kept = users;
    kept.push_back(save_name);
    kept.push_back("glimbypixel.bin.dir123");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(card_.path()), kept);
}

// Whether the card's file system keeps extended attributes.
bool keeps_attributes(const std::string& dir) {
    const std::string probe = dir + "/probe";
    write_file(probe, "");
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}

// A temporary file of a save, as one killed after naming it leaves it.
std::string leftover(const std::string& card, const std::string& of, const std::string& contents) {
    const int dir_fd = ::open(card.c_str(), O_RDONLY | O_DIRECTORY);
    std::string name;
    const int fd = platform::create_temporary(dir_fd, of, &name);
    if (fd >= 0) {
        (void)!::write(fd, contents.data(), contents.size());
        ::close(fd);
    }
    ::close(dir_fd);
    return name;
}

// What killed saves left goes at the next load: files that carry the
// program's mark, and the empty ones of saves killed before they could mark
// them. A file under such a name but without the mark, where the file system
// keeps marks, is someone else's and stays; so do another file's.
TEST_F(SaveGuard, StaleTemporariesAreCleared) {
    write_file(save_path(), stored(7));
    const std::string written = leftover(card_.path(), save_name, stored(9));
    const std::string empty = leftover(card_.path(), save_name, "");
    const std::string others = leftover(card_.path(), "window.ini", "x");
    ASSERT_FALSE(written.empty());
    const bool marks = keeps_attributes(card_.path());
    if (marks) {
        char value[32] = {};
        EXPECT_EQ(::getxattr(card_.file(written).c_str(), "user.glimby-pixel", value, sizeof value), 9);
        EXPECT_STREQ(value, "temporary");
    }
    const std::string unmarked = written.substr(0, written.size() - 6) + "zzzzzz";
    write_file(card_.file(unmarked), "someone's");

    game::load_highscore();

    EXPECT_EQ(game::state.highscore, 7);
    std::vector<std::string> kept = {save_name, others};
    if (marks) kept.push_back(unmarked);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(card_.path()), kept);
}

// While another program holds the card it may be between naming its file
// and the rename: the clean-up leaves the card alone then.
TEST_F(SaveGuard, BusyCardIsLeftAlone) {
    const std::string name = leftover(card_.path(), save_name, stored(9));
    {
        CardLock other(card_.path());
        ASSERT_TRUE(other.locked());
        game::load_highscore();
    }
    EXPECT_EQ(names_in(card_.path()), std::vector<std::string>{name});
    game::load_highscore();
    EXPECT_TRUE(names_in(card_.path()).empty());
}

}  // namespace
