#include "host/common/output/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/files/files.h"
#include "host/common/output/output_failure.h"
#include "host/common/files/report.h"
#include "host/common/files/stop_request.h"

namespace host {

namespace {

// As much as the C library's streams hold back, so the file grows as it did.
constexpr size_t held_back = 4096;
// After a stop was asked for, a pipe whose reader takes nothing is given up
// after this many waits of this long: the program ends instead of waiting.
constexpr int stalled_polls = 10;
constexpr int poll_ms = 100;

}  // namespace

bool OutputFile::open(const std::string& path, const char* what, Error* error) {
    discard();
    path_ = output_name(path);
    what_ = what;
    failed_ = false;
    fd_ = open_output(path);
    if (fd_ < 0) {
        error->message = shown(path_) + ": cannot write " + what + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    const int flags = ::fcntl(fd_, F_GETFL);
    cut_back_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && (flags & O_APPEND) == 0;
    written_end_ = 0;
    if (!S_ISREG(st.st_mode)) {
        // A pipe's reader that stalls must not hold up a stop (write_out).
        (void)::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
    return true;
}

void OutputFile::write(std::string_view lines) {
    if (fd_ < 0) {
        return;
    }
    pending_.append(lines);
    if (pending_.size() >= held_back) {
        write_out(false);
    }
}

// Pipes take up to PIPE_BUF bytes whole or not at all: each write is that
// much at most, cut at a line's end, so a reader never sees half a line; a
// shorter rest waits for more lines unless `all` is to go.
void OutputFile::write_out(bool all) {
    size_t done = 0;
    int stalled = 0;
    while (fd_ >= 0 && done < pending_.size()) {
        size_t count = pending_.size() - done;
        if (!cut_back_ && count > PIPE_BUF) {
            const size_t end = pending_.rfind('\n', done + PIPE_BUF - 1);
            count = end != std::string::npos && end >= done ? end + 1 - done : count;
        } else if (!cut_back_ && !all) {
            break;
        }
        const ssize_t n = ::write(fd_, pending_.data() + done, count);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalled = 0;
        } else if (n < 0 && errno == EAGAIN) {
            if (stop_signal() != 0 && ++stalled > stalled_polls) {
                fail("its reader took nothing for a second after the stop");
            } else {
                pollfd ready = {fd_, POLLOUT, 0};
                (void)::poll(&ready, 1, poll_ms);
            }
        } else if (n == 0 || errno != EINTR) {
            // Only the whole lines of a cut-off write stay.
            const size_t line_end = done == 0 ? std::string::npos : pending_.rfind('\n', done - 1);
            written_end_ += static_cast<off_t>(line_end == std::string::npos ? 0 : line_end + 1);
            fail(std::strerror(n == 0 ? ENOSPC : errno));
        }
    }
    if (fd_ >= 0) {
        written_end_ += static_cast<off_t>(done);
        pending_.erase(0, done);
    } else {
        pending_.clear();
    }
}

void OutputFile::fail(const std::string& reason) {
    if (cut_back_) {
        (void)::ftruncate(fd_, written_end_);
    }
    ::close(fd_);
    fd_ = -1;
    failed_ = true;
    output_failed(shown(path_) + ": cannot write " + what_ + ": " + reason);
}

bool OutputFile::close() {
    if (fd_ >= 0) {
        write_out(true);
    }
    if (fd_ >= 0) {
        const bool closed = ::close(fd_) == 0;
        const int error_number = errno;
        fd_ = -1;
        if (!closed && error_number != EINTR) {
            failed_ = true;
            output_failed(shown(path_) + ": cannot write " + what_ + ": " + std::strerror(error_number));
        }
    }
    return !failed_;
}

void OutputFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    pending_.clear();
}

}  // namespace host
