/*
 * Host helpers that find directories, read the user's small files, replace them, and open the
 * run's outputs. Reading and writing both settle what stands under a name before acting on it, and
 * check an opened descriptor again where the name could have changed meanwhile. Replacement is
 * left to the platform layer, which gets a directory and a bare name, split here by directory_of
 * and name_of. Failures come back as false with a message or, from open_output, as -1 with errno.
 */
#include "host/common/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/common/files/report.h"
#include "platform/file_replace.h"

namespace host {

bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directories(const std::string& path) {
    // Each round makes one more prefix, parents first: "a/b/c" gives "a", "a/b", "a/b/c". An empty
    // path makes nothing and fails the final check.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is passed over even when a plain file has the name; the next mkdir or the closing
        // is_directory then fails.
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    return is_directory(path);
}

std::string xdg_directory(const char* variable, const char* below_home) {
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') {
        return std::string(base) + "/glimby-pixel";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/" + below_home + "/glimby-pixel";
    }
    return "";
}

std::string data_directory() { return xdg_directory("XDG_DATA_HOME", ".local/share"); }

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 is kept, because cutting there would leave an empty directory: "/x"
    // gives "/", "a/x" gives "a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_small_file(const std::string& path, size_t limit, std::string* text, Error* problem) {
    text->clear();
    problem->message.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // An absent file leaves the message empty, which is how callers tell it from one that
        // could not be read.
        if (errno != ENOENT) {
            problem->message = std::strerror(errno);
        }
        return false;
    }
    // Looked at before it is opened too: opening some devices does things.
    const int fd = S_ISREG(st.st_mode) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0 && S_ISREG(st.st_mode)) {
        problem->message = std::strerror(errno);
        return false;
    }
    // Here fd is negative only for something that is no regular file; otherwise fstat makes sure
    // that what was opened is still one.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem->message = "not a plain file";
        if (fd >= 0) ::close(fd);
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    // The size is counted as bytes arrive rather than taken from stat, because a file can grow
    // while it is read. One byte past the limit is enough to stop.
    while (text->size() <= limit && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            problem->message = std::strerror(errno);
            break;
        }
        text->append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (problem->message.empty() && text->size() > limit) {
        problem->message = "larger than " + std::to_string(limit) + " bytes";
    }
    if (!problem->message.empty()) {
        text->clear();
        return false;
    }
    return true;
}

bool replace_file(const std::string& given, const std::string& text, Error* error, std::string* written) {
    std::string path = given;
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. realpath then resolves the whole
    // chain, so the new file lands beside the final target; a dangling link ends in an error.
    if (::lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (::realpath(given.c_str(), target) == nullptr) {
            error->message = shown(given) + ": " + std::strerror(errno);
            return false;
        }
        path = target;
    }
    const std::string dir = directory_of(path);
    if (!make_directories(dir)) {
        error->message = shown(dir) + ": cannot create the directory";
        return false;
    }
    std::string problem;
    if (!platform::replace_file(dir, name_of(path), text, nullptr, &problem)) {
        error->message = shown(path) + ": " + problem;
        return false;
    }
    if (written != nullptr) {
        *written = path;
    }
    return true;
}

namespace {

// Whether the file is the one standard output or standard error writes.
bool written_by_standard_streams(const struct stat& st) {
    struct stat stream;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        // Device and inode together identify a file whatever name it was reached by.
        if (::fstat(fd, &stream) == 0 && stream.st_dev == st.st_dev && stream.st_ino == st.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace

int open_output(const std::string& path) {
    if (path == standard_stream) {
        // The duplicate takes the lowest free descriptor, so the caller can close it and leave
        // standard output open.
        return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    }
    // O_EXCL makes the call succeed only when nothing has the name, not even a dangling link.
    // Errors other than EEXIST go straight to the caller.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    struct stat st;
    // stat follows links here, so /dev/stdout leads to the file behind it. Directories are kept
    // out and fall through to the replacement below.
    if (::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || written_by_standard_streams(st)) &&
        !S_ISDIR(st.st_mode)) {
        // O_APPEND, with no O_TRUNC, keeps what standard output has already put in the file; a
        // fresh offset of 0 would write over it. O_NOCTTY keeps a terminal from becoming the
        // controlling one.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        // Unless a plain file came under the name in the meantime.
        if (fd < 0 || (::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || written_by_standard_streams(st)))) {
            return fd;
        }
        ::close(fd);
    }
    // Something stands under the name (a file, a link, a directory): a new
    // file takes its place, which a directory refuses.
    const int dir_fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        return -1;
    }
    fd = platform::new_file_in_place(dir_fd, name_of(path));
    // close may change errno, so the result of new_file_in_place is saved across it.
    const int error_number = errno;
    ::close(dir_fd);
    errno = error_number;
    return fd;
}

std::string output_name(const std::string& path) { return path == standard_stream ? "standard output" : path; }

bool parse_decimal(std::string_view text, uint64_t limit, uint64_t* out) {
    // Twenty digits are the length of the largest uint64_t; leading zeros count towards them.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // The first test keeps limit - digit from wrapping below zero, the second keeps value * 10
        // + digit within limit: for limit 99, a third digit after "10" fails, as 10 > 9.
        if (digit > limit || value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

}  // namespace host
