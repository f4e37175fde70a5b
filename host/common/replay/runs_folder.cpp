#include "host/common/replay/runs_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"

namespace host {

namespace {

bool is_session_name(const std::string& name) {
    return name.rfind("session-", 0) == 0 && name.size() > 15 && name.compare(name.size() - 7, 7, ".replay") == 0;
}

}  // namespace

void RunsFolder::write(const std::string& path, const std::string& text) {
    Error error;
    if (!replace_file(path, text, &error) && !failed_said_) {
        failed_said_ = true;
        report("cannot keep the run: " + error.message);
    }
}

void RunsFolder::keep_best(const std::string& run) { write(best_path(), run); }

void RunsFolder::keep_session(const std::string& run) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A name taken (another program ending at the same moment) goes to the
    // next millisecond, so that the names still sort by time.
    for (int64_t ms = now.tv_nsec / 1000000, tries = 0; tries < 100; ms++, tries++) {
        const std::time_t seconds = now.tv_sec + static_cast<std::time_t>(ms / 1000);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char name[64];
        const size_t length = std::strftime(name, sizeof name, "session-%Y%m%d-%H%M%S", &utc);
        std::snprintf(name + length, sizeof name - length, "-%03d.replay", static_cast<int>(ms % 1000));
        const std::string path = dir_ + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            write(path, run);
            prune();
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
    for (size_t i = 0; i + sessions_kept < sessions.size(); i++) {
        ::unlink((dir_ + "/" + sessions[i]).c_str());
    }
}

}  // namespace host
