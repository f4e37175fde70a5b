// Failures of the SD card in the middle of a save, one at a time: the open,
// the write (a full card, a torn write), the flush, the sync, the close and
// the rename. The stored highscore is never emptied or torn, the game goes
// on without a word, and the raised highscore stays in memory.
//
// The faults are injected by linking this executable with
// -Wl,--wrap=open,--wrap=mkstemp,...: each __wrap_ function fails while its
// fault is armed and passes on to the C library otherwise. The full card is
// real: a file size limit of 0 or 1 byte, with SIGXFSZ ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "platform/input.h"
#include "platform/port.h"
#include "platform/storage.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

enum class Fault {
    None,
    OpenForReading,  // the load's open
    CreateTemp,      // the save's open: the card is read-only
    Fdopen,          // no memory for the stream
    FlushNoSpace,    // the write at the flush finds the card full
    FileSizeZero,    // a real full card: nothing can be written
    FileSizeOne,     // a real full card after one byte: a torn write
    SyncFile,        // the data does not reach the card
    Close,
    Rename,
    SyncDirectory,  // after the rename: the new file is already in place
};

Fault armed = Fault::None;
int fsync_calls = 0;

}  // namespace

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_mkstemp(char* pattern);
int __real_mkstemp64(char* pattern);
FILE* __real_fdopen(int fd, const char* mode);
int __real_fflush(FILE* stream);
int __real_fsync(int fd);
int __real_fclose(FILE* stream);
int __real_rename(const char* from, const char* to);

// With 64-bit file offsets glibc's headers turn open and mkstemp into open64
// and mkstemp64; both names are wrapped alike.
int __wrap_open(const char* path, int flags, ...) {
    if (armed == Fault::OpenForReading) {
        errno = EIO;
        return -1;
    }
    if ((flags & O_CREAT) == 0) {
        return __real_open(path, flags);
    }
    va_list args;
    va_start(args, flags);
    const mode_t mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
    return __real_open(path, flags, mode);
}

int __wrap_open64(const char* path, int flags, ...) {
    if (armed == Fault::OpenForReading) {
        errno = EIO;
        return -1;
    }
    if ((flags & O_CREAT) == 0) {
        return __real_open64(path, flags);
    }
    va_list args;
    va_start(args, flags);
    const mode_t mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
    return __real_open64(path, flags, mode);
}

int __wrap_mkstemp(char* pattern) {
    if (armed == Fault::CreateTemp) {
        errno = EROFS;
        return -1;
    }
    return __real_mkstemp(pattern);
}

int __wrap_mkstemp64(char* pattern) {
    if (armed == Fault::CreateTemp) {
        errno = EROFS;
        return -1;
    }
    return __real_mkstemp64(pattern);
}

FILE* __wrap_fdopen(int fd, const char* mode) {
    if (armed == Fault::Fdopen) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_fdopen(fd, mode);
}

int __wrap_fflush(FILE* stream) {
    if (armed == Fault::FlushNoSpace && stream != stdout && stream != stderr) {
        errno = ENOSPC;
        return EOF;
    }
    return __real_fflush(stream);
}

int __wrap_fsync(int fd) {
    fsync_calls++;
    if ((armed == Fault::SyncFile && fsync_calls == 1) || (armed == Fault::SyncDirectory && fsync_calls == 2)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_fclose(FILE* stream) {
    const int result = __real_fclose(stream);
    if (armed == Fault::Close) {
        errno = EIO;
        return EOF;
    }
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    if (armed == Fault::Rename) {
        errno = EXDEV;
        return -1;
    }
    return __real_rename(from, to);
}

}  // extern "C"

namespace {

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
        disarm();
        if (fault_of_run != Fault::OpenForReading) arm(fault_of_run);
    }
    if (frame == 2) {
        game::state.flight.score = 301;
    }
}

const test_support::StubBackend scripted_backend = {{}, scripted_running, scripted_input, {}};

using test_support::names_in;

struct FaultCase {
    const char* name;
    Fault fault;
    const char* stored_after;  // the file's two bytes after the run
};

// 300 is stored as 0x2C 0x01, 301 as 0x2D 0x01.
const FaultCase cases[] = {
    {"no fault: the raise is saved", Fault::None, "\x2d\x01"},
    {"the load cannot open: it starts from 0, the save still works", Fault::OpenForReading, "\x2d\x01"},
    {"read-only card", Fault::CreateTemp, "\x2c\x01"},
    {"no stream", Fault::Fdopen, "\x2c\x01"},
    {"full card at the flush", Fault::FlushNoSpace, "\x2c\x01"},
    {"file size limit 0", Fault::FileSizeZero, "\x2c\x01"},
    {"file size limit 1: torn write", Fault::FileSizeOne, "\x2c\x01"},
    {"sync fails", Fault::SyncFile, "\x2c\x01"},
    {"close fails", Fault::Close, "\x2c\x01"},
    {"rename fails", Fault::Rename, "\x2c\x01"},
    {"directory sync fails after the rename", Fault::SyncDirectory, "\x2d\x01"},
};

TEST(StorageFaults, OldFileStaysWholeAndTheGameGoesOn) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir card;
        test_support::write_file(card.file("glimbypixel.bin"), "\x2c\x01");

        frame = 0;
        fault_of_run = c.fault;
        test_support::start_stub(scripted_backend);
        platform::sd_set_directory(card.path().c_str());
        testing::internal::CaptureStderr();
        if (c.fault == Fault::OpenForReading) arm(c.fault);
        {
            test_support::ConsoleOutput console;
            game::main();
        }
        disarm();
        const std::string said = testing::internal::GetCapturedStderr();
        host::session_reset();

        EXPECT_EQ(frame, run_frames) << "the loop went on after the save";
        EXPECT_EQ(said, "");
        EXPECT_EQ(game::state.screen, game::GameOver);
        EXPECT_EQ(game::state.highscore, 301);
        EXPECT_EQ(game::state.new_highscore, 1);
        EXPECT_EQ(test_support::read_file(card.file("glimbypixel.bin")), std::string(c.stored_after, 2));
        EXPECT_EQ(names_in(card.path()), std::vector<std::string>{"glimbypixel.bin"}) << "no temporary file left";
    }
}

}  // namespace
