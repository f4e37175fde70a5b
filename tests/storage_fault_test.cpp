// Failures of the SD card in the middle of a save, one at a time: no memory
// for the new contents, no unnamed files or no way to link one, a read-only
// card, a full card (a torn write), the syncs and the rename; a save killed
// at any of its file calls; a card whose lock another program holds; and
// the saves made on the platform's own thread, also when the program ends by
// exit() in the middle of its run. The stored highscore is never
// emptied or torn, no temporary file outlives the next load, the game goes
// on, the raised highscore stays in memory and a save that could not be
// made is said once.
//
// The faults are injected by linking this executable with
// -Wl,--wrap=open,--wrap=openat,...: each __wrap_ function fails while its
// fault is armed and passes on to the C library otherwise. The full card is
// real: a file size limit of 0 or 1 byte, with SIGXFSZ ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/highscore.h"
#include "host/common/files/save_failure.h"
#include "platform/file_replace.h"
#include "platform/input.h"
#include "platform/port.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

enum class Fault {
    None,
    NoMemory,        // no room for the stream of the new contents
    NoUnnamedFiles,  // a file system that cannot keep a file without a name
    NoLinking,       // no /proc to give an unnamed file its name through
    ReadOnlyCard,    // no file can be made
    WriteNoSpace,    // the write finds the card full
    FileSizeZero,    // a real full card: nothing can be written
    FileSizeOne,     // a real full card after one byte: a torn write
    SyncFile,        // the data does not reach the card
    Rename,
    SyncDirectory,  // after the rename: the new file is already in place
    LockHeld,       // another program holds the card's lock
    NoLocks,        // a file system without locks
};

Fault armed = Fault::None;
int fsync_calls = 0;
std::atomic<int> lock_attempts{0};
// A save killed at its die_at-th file call (counted from 1), 0 for never.
int die_at = 0;
int file_calls = 0;
constexpr int killed_status = 77;
// The calls made on the thread that runs the frames, while watched.
std::atomic<bool> watching{false};
std::thread::id frame_thread;
std::atomic<int> calls_on_frame_thread{0};
std::atomic<int> calls_elsewhere{0};

void file_call() {
    if (die_at > 0 && ++file_calls == die_at) {
        _exit(killed_status);
    }
    if (watching) {
        (std::this_thread::get_id() == frame_thread ? calls_on_frame_thread : calls_elsewhere)++;
    }
}

}  // namespace

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_openat(int dir_fd, const char* path, int flags, ...);
int __real_openat64(int dir_fd, const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* bytes, size_t count);
int __real_fsync(int fd);
int __real_flock(int fd, int operation);
int __real_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);
int __real_renameat(int from_dir, const char* from, int to_dir, const char* to);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
FILE* __real_open_memstream(char** bytes, size_t* size);

// The mode argument, which comes only with O_CREAT or O_TMPFILE.
mode_t mode_of(int flags, va_list args) {
    const bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return has_mode ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

bool refused(int flags) {
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if ((armed == Fault::NoUnnamedFiles && unnamed) ||
        (armed == Fault::ReadOnlyCard && (unnamed || (flags & O_CREAT)))) {
        errno = armed == Fault::ReadOnlyCard ? EROFS : EOPNOTSUPP;
        return true;
    }
    return false;
}

// With 64-bit file offsets glibc's headers turn open and openat into open64
// and openat64; both names are wrapped alike.
int __wrap_open(const char* path, int flags, ...) {
    file_call();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return __real_open(path, flags, mode);
}

int __wrap_open64(const char* path, int flags, ...) {
    file_call();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return __real_open64(path, flags, mode);
}

int __wrap_openat(int dir_fd, const char* path, int flags, ...) {
    file_call();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return refused(flags) ? -1 : __real_openat(dir_fd, path, flags, mode);
}

int __wrap_openat64(int dir_fd, const char* path, int flags, ...) {
    file_call();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return refused(flags) ? -1 : __real_openat64(dir_fd, path, flags, mode);
}

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
    file_call();
    if (armed == Fault::WriteNoSpace) {
        errno = ENOSPC;
        return -1;
    }
    return __real_write(fd, bytes, count);
}

int __wrap_fsync(int fd) {
    file_call();
    fsync_calls++;
    if ((armed == Fault::SyncFile && fsync_calls == 1) || (armed == Fault::SyncDirectory && fsync_calls == 2)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_flock(int fd, int operation) {
    file_call();
    if (armed == Fault::LockHeld && (operation & LOCK_NB) != 0) {
        lock_attempts++;
        errno = EWOULDBLOCK;
        return -1;
    }
    if (armed == Fault::NoLocks) {
        errno = ENOLCK;
        return -1;
    }
    return __real_flock(fd, operation);
}

int __wrap_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    file_call();
    if (armed == Fault::NoLinking) {
        errno = ENOENT;
        return -1;
    }
    return __real_linkat(from_dir, from, to_dir, to, flags);
}

int __wrap_renameat(int from_dir, const char* from, int to_dir, const char* to) {
    file_call();
    if (armed == Fault::Rename) {
        errno = EXDEV;
        return -1;
    }
    return __real_renameat(from_dir, from, to_dir, to);
}

int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    file_call();
    return __real_fsetxattr(fd, name, value, size, flags);
}

FILE* __wrap_open_memstream(char** bytes, size_t* size) {
    if (armed == Fault::NoMemory) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_open_memstream(bytes, size);
}

}  // extern "C"

namespace {

using test_support::names_in;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr const char* save_name = "glimbypixel.bin";

// The scripted run: A starts a flight, which has scored 301 by the second
// frame. Every clock reads 0, so every gap is at rows 20 to 90, which the
// unflapped glimby (rows 80 to 133 at its highest) hits as soon as the
// first pipe is in reach: the crash that raises the highscore, and saves.
constexpr uint64_t run_frames = 300;
uint64_t frame = 0;
Fault fault_of_run = Fault::None;

void arm(Fault fault) {
    armed = fault;
    fsync_calls = 0;
    lock_attempts = 0;
    if (fault == Fault::FileSizeZero || fault == Fault::FileSizeOne) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = fault == Fault::FileSizeZero ? 0 : 1;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

void disarm() {
    armed = Fault::None;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

bool scripted_running() { return frame < run_frames; }

void scripted_input(platform::HeldInput* held) {
    frame++;
    *held = platform::HeldInput{};
    if (frame == 1) {
        held->keys = platform::KEY_A;
        // The load has run: from here on the faults are the save's.
        arm(fault_of_run);
    }
    if (frame == 2) {
        game::state.flight.score = 301;
    }
}

const test_support::StubBackend scripted_backend = {{}, scripted_running, scripted_input, {}};

// What the host says of the saves of the run, as its frames would.
std::string said_of_saves() {
    testing::internal::CaptureStderr();
    host::check_saves();
    return testing::internal::GetCapturedStderr();
}

struct FaultCase {
    const char* name;
    Fault fault;
    const char* stored_after;  // the file's two bytes after the run
    const char* problem;       // what the one line says went wrong; null: nothing said
};

// 300 is stored as 0x2C 0x01, 301 as 0x2D 0x01.
const FaultCase cases[] = {
    {"no fault: the raise is saved", Fault::None, "\x2d\x01", nullptr},
    {"no memory for the new contents", Fault::NoMemory, "\x2c\x01", "no room for the new contents"},
    {"no unnamed files: made by name instead", Fault::NoUnnamedFiles, "\x2d\x01", nullptr},
    {"no linking: made by name instead", Fault::NoLinking, "\x2d\x01", nullptr},
    {"read-only card", Fault::ReadOnlyCard, "\x2c\x01", "cannot create a file there (Read-only file system)"},
    {"full card at the write", Fault::WriteNoSpace, "\x2c\x01", "cannot write the new file (No space left"},
    {"file size limit 0", Fault::FileSizeZero, "\x2c\x01", "cannot write the new file (File too large)"},
    {"file size limit 1: torn write", Fault::FileSizeOne, "\x2c\x01", "cannot write the new file (File too large)"},
    {"sync fails", Fault::SyncFile, "\x2c\x01", "cannot write the new file (Input/output error)"},
    {"rename fails", Fault::Rename, "\x2c\x01", "cannot rename the new file over the old one"},
    {"directory sync fails after the rename", Fault::SyncDirectory, "\x2d\x01", nullptr},
    {"no locks on the card's file system", Fault::NoLocks, "\x2d\x01", nullptr},
};

TEST(StorageFaults, OldFileStaysWholeAndTheGameGoesOn) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir card;
        write_file(card.file(save_name), "\x2c\x01");

        frame = 0;
        fault_of_run = c.fault;
        test_support::start_stub(scripted_backend);
        platform::sd_set_directory(card.path().c_str());
        {
            test_support::ConsoleOutput console;
            game::main();
        }
        disarm();
        const std::string said = said_of_saves();

        EXPECT_EQ(frame, run_frames) << "the loop went on after the save";
        EXPECT_EQ(game::state.screen, game::GameOver);
        EXPECT_EQ(game::state.highscore, 301);
        EXPECT_EQ(game::state.new_highscore, 1);
        EXPECT_EQ(read_file(card.file(save_name)), std::string(c.stored_after, 2));
        EXPECT_EQ(names_in(card.path()), std::vector<std::string>{save_name}) << "no temporary file left";
        if (c.problem == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(
                said.rfind("glimby-pixel: the highscore could not be saved in " + card.path() + ": " + c.problem, 0),
                0u)
                << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        }
        host::session_reset();
    }
}

// The red team's kill storm, one call at a time: a save killed at its first
// file call, then at its second, and so on until one runs through. Each time
// the file holds the old highscore or the new one, whole, and the next load
// leaves nothing else on the card; by the named way too.
TEST(StorageFaults, SaveKilledAtAnyCallLeavesNothingAfterTheNextLoad) {
    for (const Fault way : {Fault::None, Fault::NoUnnamedFiles}) {
        SCOPED_TRACE(way == Fault::None ? "unnamed file" : "named file");
        int calls = 0;
        for (int step = 1; step < 100; step++) {
            SCOPED_TRACE(step);
            TempDir card;
            write_file(card.file(save_name), "\x2c\x01");
            const pid_t child = fork();
            if (child == 0) {
                platform::sd_set_directory(card.path().c_str());
                game::load_highscore();
                arm(way);
                die_at = step;
                game::state.highscore = 301;
                game::save_highscore();
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            const std::string stored = read_file(card.file(save_name));
            EXPECT_TRUE(stored == "\x2c\x01" || stored == "\x2d\x01") << "torn: " << stored.size() << " bytes";
            platform::sd_set_directory(card.path().c_str());
            game::load_highscore();
            EXPECT_EQ(names_in(card.path()), std::vector<std::string>{save_name});
            platform::platform_reset();
            if (WEXITSTATUS(status) != killed_status) {
                EXPECT_EQ(stored, "\x2d\x01") << "a save that ran through";
                calls = step - 1;
                break;
            }
        }
        EXPECT_GE(calls, 6) << "the save went through its calls";
    }
}

// A card whose lock another program holds: the save waits about a second,
// looking now and then, and is then dropped with one line. Once the program
// is ending on a signal it looks once and gives up.
TEST(StorageFaults, LockWaitIsBounded) {
    TempDir card;
    write_file(card.file(save_name), "\x2c\x01");
    platform::sd_set_directory(card.path().c_str());
    game::load_highscore();
    game::state.highscore = 301;

    arm(Fault::LockHeld);
    game::save_highscore();
    const int looked = lock_attempts;
    disarm();
    std::string said = said_of_saves();
    // It looked again and again (how often depends on the machine), then
    // gave up: every 10 ms for a second at most.
    EXPECT_GE(looked, 1);
    EXPECT_LE(looked, 101);
    EXPECT_NE(said.find("another program has held the directory's lock for a second"), std::string::npos) << said;
    EXPECT_EQ(read_file(card.file(save_name)), "\x2c\x01");
    EXPECT_EQ(names_in(card.path()), std::vector<std::string>{save_name});

    platform::give_up_lock_waits();
    arm(Fault::LockHeld);
    game::save_highscore();
    EXPECT_EQ(lock_attempts, 1);
    disarm();
    // Still failing: nothing new to say.
    EXPECT_EQ(said_of_saves(), "");
    EXPECT_EQ(read_file(card.file(save_name)), "\x2c\x01");
    host::session_reset();
}

// With the saves on the platform's thread, the frame's save_highscore makes
// no file call on the card at all; the save is made all the same.
TEST(StorageFaults, SavesRunOffTheFramePath) {
    TempDir card;
    write_file(card.file(save_name), "\x2c\x01");
    host::session_reset();
    platform::sd_set_directory(card.path().c_str());
    platform::sd_save_in_background();
    game::load_highscore();
    game::state.highscore = 301;
    frame_thread = std::this_thread::get_id();
    watching = true;
    game::save_highscore();
    const int on_frame_thread = calls_on_frame_thread;
    platform::sd_finish_saves();
    watching = false;
    EXPECT_EQ(on_frame_thread, 0);
    EXPECT_GT(calls_elsewhere, 0);
    EXPECT_EQ(read_file(card.file(save_name)), "\x2d\x01");
    EXPECT_EQ(names_in(card.path()), std::vector<std::string>{save_name});
    host::session_reset();
}

// A program ended by exit() in the middle of its run (Xlib does so when the
// X server goes away) still makes the save handed over, and its saving
// thread does not end it in std::terminate.
TEST(StorageFaults, ExitInTheMiddleOfTheRunMakesTheSave) {
    TempDir card;
    write_file(card.file(save_name), "\x2c\x01");
    EXPECT_EXIT(
        {
            host::session_reset();
            platform::sd_set_directory(card.path().c_str());
            platform::sd_save_in_background();
            game::load_highscore();
            game::state.highscore = 301;
            game::save_highscore();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file(card.file(save_name)), "\x2d\x01");
    EXPECT_EQ(names_in(card.path()), std::vector<std::string>{save_name});
}

}  // namespace
