#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/internal.h"

namespace platform {

namespace {

// A temporary file is named PREFIX + NAME + "." + six letters or digits,
// and carries the mark of file_mark.cpp where the file system keeps one.
constexpr std::string_view temporary_prefix = ".glimby-pixel-temporary.";
constexpr size_t suffix_length = 6;

// A replace waits this long at most for the directory's lock, and looks
// again this often.
constexpr int64_t lock_wait_ns = 1'000'000'000;
constexpr long lock_poll_ns = 10'000'000;

std::atomic<bool> giving_up{false};
std::atomic<uint64_t> names_made{0};

int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A directory held open for its lock: closing it lets the lock go.
class Directory {
public:
    explicit Directory(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Directory() {
        if (fd_ >= 0) ::close(fd_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// O_EXCL makes the name safe; the suffix only has to be new nearly always.
std::string temporary_name(const std::string& name) {
    uint64_t x = static_cast<uint64_t>(monotonic_ns()) ^ (static_cast<uint64_t>(::getpid()) << 40) ^
                 (names_made++ * 0x9e3779b97f4a7c15u);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    x ^= x >> 31;
    constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string temp = std::string(temporary_prefix) + name + ".";
    for (size_t i = 0; i < suffix_length; i++, x /= 62) {
        temp += digits[x % 62];
    }
    return temp;
}

// Any name's when `name` is empty.
bool is_temporary_of(std::string_view entry, const std::string& name) {
    const size_t stem = name.empty() ? entry.size() - suffix_length : temporary_prefix.size() + name.size() + 1;
    if (entry.size() < temporary_prefix.size() + suffix_length + 2 || entry.size() != stem + suffix_length ||
        entry.substr(0, temporary_prefix.size()) != temporary_prefix ||
        entry.substr(temporary_prefix.size(), name.size()) != name || entry[stem - 1] != '.') {
        return false;
    }
    for (const char c : entry.substr(stem)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

enum class Lock { Held, Unlockable, Busy, GivenUp };

// A lock that cannot be had at all (a file system without locks) is no
// reason to lose a save: it goes on unlocked.
Lock lock_directory(int dir_fd) {
    const int64_t until = monotonic_ns() + lock_wait_ns;
    while (true) {
        if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) {
            return Lock::Held;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return Lock::Unlockable;
        }
        if (giving_up) {
            return Lock::GivenUp;
        }
        if (monotonic_ns() >= until) {
            return Lock::Busy;
        }
        const timespec pause = {0, lock_poll_ns};
        ::nanosleep(&pause, nullptr);
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A file that can wait for its name without one: a replace killed before it
// is named leaves nothing. -1 where the file system cannot keep one.
int unnamed_file(int dir_fd) {
    const int fd = ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    if (fd >= 0) {
        mark_temporary(fd);
    }
    return fd;
}

// Gives the unnamed file a temporary name; false when it cannot be linked
// (no /proc, say).
bool name_file(int dir_fd, int fd, const std::string& name, std::string* temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; attempt++) {
        *temp = temporary_name(name);
        if (::linkat(fd, "", dir_fd, temp->c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, self.c_str(), dir_fd, temp->c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

enum class Verdict { Replace, Keep, Unreadable };

// What the rule says of the file as it is now. A file that is there but
// cannot be read may hold anything, so it is kept.
Verdict judge(int dir_fd, const std::string& name, int new_fd, ReplaceRule rule, int* error_number) {
    if (rule == nullptr) {
        return Verdict::Replace;
    }
    const int old_fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (old_fd < 0 && errno != ENOENT) {
        *error_number = errno;
        return Verdict::Unreadable;
    }
    // Anything but a plain file (a pipe, a device) holds nothing, as the
    // load reads it.
    FILE* stored = nullptr;
    if (old_fd >= 0) {
        struct stat st;
        if (::fstat(old_fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            ::close(old_fd);
        } else if (::fstat(old_fd, &st) != 0 || (stored = ::fdopen(old_fd, "rb")) == nullptr) {
            *error_number = errno;
            ::close(old_fd);
            return Verdict::Unreadable;
        }
    }
    const int copy = ::dup(new_fd);
    FILE* replacement = copy >= 0 && ::lseek(copy, 0, SEEK_SET) == 0 ? ::fdopen(copy, "rb") : nullptr;
    if (replacement == nullptr) {
        *error_number = errno;
        if (copy >= 0) ::close(copy);
        if (stored != nullptr) std::fclose(stored);
        return Verdict::Unreadable;
    }
    const bool may = rule(stored, replacement);
    std::fclose(replacement);
    if (stored != nullptr) {
        std::fclose(stored);
    }
    return may ? Verdict::Replace : Verdict::Keep;
}

const char* lock_problem(Lock lock) {
    return lock == Lock::Busy ? "another program has held the directory's lock for a second"
                              : "the program ended while it waited for the directory's lock";
}

bool failed(std::string* problem, const char* what, int error_number) {
    *problem = std::string(what) + " (" + std::strerror(error_number) + ")";
    return false;
}

}  // namespace

int create_temporary(int dir_fd, const std::string& name, std::string* temp_name) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *temp_name = temporary_name(name);
        const int fd = ::openat(dir_fd, temp_name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            mark_temporary(fd);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool replace_file(const std::string& dir, const std::string& name, std::string_view contents, ReplaceRule rule,
                  std::string* problem) {
    const Directory directory(dir);
    if (directory.fd() < 0) {
        return failed(problem, "cannot open the directory", errno);
    }
    // Written and synced before the lock where the file can wait unnamed, so
    // the lock is held only for the comparison and the rename.
    int fd = unnamed_file(directory.fd());
    if (fd >= 0 && (!write_all(fd, contents) || ::fsync(fd) != 0)) {
        const int error_number = errno;
        ::close(fd);
        return failed(problem, "cannot write the new file", error_number);
    }
    const Lock lock = lock_directory(directory.fd());
    if (lock == Lock::Busy || lock == Lock::GivenUp) {
        if (fd >= 0) ::close(fd);
        *problem = lock_problem(lock);
        return false;
    }
    // From here on no other program replaces the file or clears temporary
    // files in the directory, so a named one is never taken for a stale one.
    std::string temp;
    if (fd >= 0 && !name_file(directory.fd(), fd, name, &temp)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        fd = create_temporary(directory.fd(), name, &temp);
        if (fd < 0) {
            return failed(problem, "cannot create a file there", errno);
        }
        if (!write_all(fd, contents) || ::fsync(fd) != 0) {
            const int error_number = errno;
            ::unlinkat(directory.fd(), temp.c_str(), 0);
            ::close(fd);
            return failed(problem, "cannot write the new file", error_number);
        }
    }
    // A plain file under the name gives the new one its permissions.
    struct stat old;
    if (::fstatat(directory.fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    int judge_error = 0;
    const Verdict verdict = judge(directory.fd(), name, fd, rule, &judge_error);
    bool ok = verdict != Verdict::Unreadable;
    if (!ok) {
        failed(problem, "cannot read the file that is there, so it is kept", judge_error);
    } else if (verdict == Verdict::Replace &&
               ::renameat(directory.fd(), temp.c_str(), directory.fd(), name.c_str()) != 0) {
        ok = failed(problem, "cannot rename the new file over the old one", errno);
    }
    if (!ok || verdict == Verdict::Keep) {
        ::unlinkat(directory.fd(), temp.c_str(), 0);
    } else {
        // The rename is done; a failed sync of the directory loses nothing
        // that a crash right after the rename would not.
        (void)::fsync(directory.fd());
        unmark_temporary(fd);
    }
    ::close(fd);
    return ok;
}

int new_file_in_place(int dir_fd, const std::string& name) {
    std::string temp;
    const int fd = create_temporary(dir_fd, name, &temp);
    if (fd < 0) {
        return -1;
    }
    if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
        const int error_number = errno;
        ::unlinkat(dir_fd, temp.c_str(), 0);
        ::close(fd);
        errno = error_number;
        return -1;
    }
    unmark_temporary(fd);
    return fd;
}

void remove_stale_temporaries(const std::string& dir, const std::string& name) {
    const Directory directory(dir);
    // Every temporary file that has its name while nobody holds the lock
    // belongs to a replace that died.
    if (directory.fd() < 0 || ::flock(directory.fd(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    const int listed_fd = ::dup(directory.fd());
    DIR* listing = listed_fd >= 0 ? ::fdopendir(listed_fd) : nullptr;
    if (listing == nullptr) {
        if (listed_fd >= 0) ::close(listed_fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_temporary_of(entry->d_name, name)) {
            continue;
        }
        const int fd = ::openat(directory.fd(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // An empty one is a replace killed before it could mark its file.
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (marked_temporary(fd) || st.st_size == 0)) {
            (void)::unlinkat(directory.fd(), entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

DirectoryLock::DirectoryLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        problem_ = std::string("cannot open the directory (") + std::strerror(errno) + ")";
        return;
    }
    const Lock lock = lock_directory(fd_);
    if (lock == Lock::Busy || lock == Lock::GivenUp) {
        problem_ = lock_problem(lock);
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

void give_up_lock_waits() { giving_up = true; }

void replace_reset() { giving_up = false; }

}  // namespace platform
