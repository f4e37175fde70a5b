/*
 * Keeps runs as files in one folder: a best run that is overwritten, and sessions named by time,
 * of which the newest few stay. Both go through RunsFolder::write, which makes the folder and
 * calls replace_file; that fills a temporary file beside the target and gives it the final name
 * only once its bytes are synced. An errno value, 0 for success, comes back up, and EEXIST sends
 * keep_session on to another name.
 */
#include "host/common/runs_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "host/common/files.h"
#include "host/common/report.h"

namespace host {

namespace {

// One write may take only part of the text, so the loop goes on from `done`; a call interrupted by
// a signal is tried again.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Puts the new name itself on the disk; a failure is ignored, as the file is already in place.
void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// The prefix has 8 characters and the suffix 7, so a name of 15 or fewer has nothing between them.
bool is_session_name(const std::string& name) {
    return name.rfind("session-", 0) == 0 && name.size() > 15 && name.compare(name.size() - 7, 7, ".replay") == 0;
}

}  // namespace

int replace_file(const std::string& path, const std::string& text, bool replace) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return errno;
    }
    // The mask can be read only by setting it. mkstemp makes the file 0600; with a mask of 022 it
    // becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    int error_number = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error_number = errno;
    }
    // rename takes the place of an existing file in one step; link fails with EEXIST instead, and
    // leaves the temporary name to be removed.
    if (ok && (replace ? ::rename(temp.c_str(), path.c_str()) : ::link(temp.c_str(), path.c_str())) != 0) {
        ok = false;
        error_number = errno;
    }
    if (!ok || !replace) {
        ::unlink(temp.c_str());
    }
    if (ok) {
        const size_t slash = path.rfind('/');
        sync_directory(slash == std::string::npos ? "." : path.substr(0, slash));
    }
    return error_number;
}

int RunsFolder::write(const std::string& path, const std::string& text, bool replace) {
    const int error_number = make_directories(dir_) ? replace_file(path, text, replace) : errno;
    // EEXIST is keep_session's cue, not a failure; other errors are said once per RunsFolder.
    if (error_number != 0 && error_number != EEXIST && !failed_said_) {
        failed_said_ = true;
        report(shown(path) + ": cannot keep the run: " + std::strerror(error_number));
    }
    return error_number;
}

void RunsFolder::keep_best(const std::string& run) { (void)write(best_path(), run, true); }

void RunsFolder::keep_session(const std::string& run) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A name taken (two programs ending at once) goes to the next
    // millisecond, so that the names still sort by time.
    for (int64_t ms = now.tv_nsec / 1000000, tries = 0; tries < 100; ms++, tries++) {
        // Milliseconds past 999 carry over: after 999 comes 1000, which is the next second and
        // -000.
        const std::time_t seconds = now.tv_sec + static_cast<std::time_t>(ms / 1000);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char name[64];
        const size_t length = std::strftime(name, sizeof name, "session-%Y%m%d-%H%M%S", &utc);
        std::snprintf(name + length, sizeof name - length, "-%03d.replay", static_cast<int>(ms % 1000));
        const int error_number = write(dir_ + "/" + name, run, false);
        if (error_number == 0) {
            prune();
        }
        if (error_number != EEXIST) {
            return;
        }
    }
}

// The oldest sessions beyond the last few go. Their names sort by time.
void RunsFolder::prune() {
    DIR* dir = ::opendir(dir_.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> sessions;
    while (const dirent* entry = ::readdir(dir)) {
        if (is_session_name(entry->d_name)) {
            sessions.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(sessions.begin(), sessions.end());
    // Adding on the left avoids an unsigned wrap below zero when there are fewer sessions than are
    // kept.
    for (size_t i = 0; i + sessions_kept < sessions.size(); i++) {
        ::unlink((dir_ + "/" + sessions[i]).c_str());
    }
}

}  // namespace host
