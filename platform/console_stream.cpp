// Standard output into the console, the same way on every C library: the
// descriptor of standard output is moved onto an anonymous temporary file,
// and what the game printed there is read back into the console, in order,
// when the frame is flushed (and before any other write to the console), as
// the handheld's bottom screen shows the console once flushed. The stream
// stdout itself is never replaced (musl declares it const; a cookie stream
// is glibc's alone), and a file has no capacity that a long text could
// fill, as a pipe would.
#include <unistd.h>

#include <cstdio>

#include "platform/internal.h"

namespace platform {

namespace {

FILE* capture = nullptr;  // the temporary file, while it has standard output
int stdout_before = -1;   // standard output's own file meanwhile; -1 if it had none
off_t taken = 0;          // how much of the file the console has read

}  // namespace

void route_stdout_to_console() {
    if (capture != nullptr) {
        return;
    }
    // What was printed before goes where standard output went.
    std::fflush(stdout);
    capture = std::tmpfile();
    if (capture == nullptr) {
        return;
    }
    stdout_before = ::dup(STDOUT_FILENO);
    taken = 0;
    if (::dup2(::fileno(capture), STDOUT_FILENO) < 0) {
        restore_stdout();
    }
}

void take_stdout() {
    if (capture == nullptr) {
        return;
    }
    std::fflush(stdout);
    const int fd = ::fileno(capture);
    char bytes[4096];
    ssize_t got;
    while ((got = ::pread(fd, bytes, sizeof bytes, taken)) > 0) {
        console_take(bytes, static_cast<size_t>(got));
        taken += got;
    }
    // Emptied each time, the file stays as small as one page of text.
    // Standard output shares the file's offset, so it writes from the start
    // again.
    if (taken > 0 && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        taken = 0;
    }
}

void restore_stdout() {
    if (capture == nullptr) {
        return;
    }
    take_stdout();
    FILE* const file = capture;
    capture = nullptr;
    if (stdout_before >= 0) {
        ::dup2(stdout_before, STDOUT_FILENO);
        ::close(stdout_before);
    } else if (::fileno(file) != STDOUT_FILENO) {
        ::close(STDOUT_FILENO);  // it had no file before
    }
    stdout_before = -1;
    std::fclose(file);
}

}  // namespace platform
