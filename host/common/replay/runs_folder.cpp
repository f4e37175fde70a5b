#include "host/common/replay/runs_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/common/replay/replay.h"
#include "platform/file_replace.h"

namespace host {

namespace {

// The card's highscore file, as the game saves it: two bytes, low first.
constexpr const char* card_file = "glimbypixel.bin";
constexpr std::string_view score_line = "#! score=";
// The score line is looked for among this many lines before the first frame.
constexpr int heading_lines = 16;

bool is_session_name(const std::string& name) {
    return name.rfind("session-", 0) == 0 && name.size() > 15 && name.compare(name.size() - 7, 7, ".replay") == 0;
}

// A file of the folder opened for reading, never a link or anything but a
// plain file; null when there is none such.
FILE* open_plain(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (f == nullptr && fd >= 0) ::close(fd);
    return f;
}

// A line of the file without its line end; false at its end.
bool next_line(FILE* f, std::string* line) {
    line->clear();
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') return true;
        if (line->size() <= replay_max_line) *line += static_cast<char>(c);
    }
    return !line->empty();
}

bool is_heading(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// The score a kept run records, when it records one.
std::optional<uint16_t> recorded_score(FILE* f) {
    std::string line;
    for (int i = 0; i < heading_lines && next_line(f, &line) && is_heading(line); i++) {
        uint64_t score = 0;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.rfind(score_line, 0) == 0 && parse_decimal(std::string_view(line).substr(score_line.size()), 65535, &score)) {
            return static_cast<uint16_t>(score);
        }
    }
    return std::nullopt;
}

// The run with its score line after its highscore line (first, without one).
std::string with_score(const std::string& run, uint16_t score) {
    size_t at = 0;
    for (size_t start = 0, i = 0; start < run.size() && i < heading_lines; i++) {
        const size_t end = std::min(run.find('\n', start), run.size());
        const std::string line = run.substr(start, end - start);
        if (!is_heading(line)) break;
        if (line.rfind("#! highscore=", 0) == 0) {
            at = std::min(end + 1, run.size());
            break;
        }
        start = end + 1;
    }
    return run.substr(0, at) + std::string(score_line) + std::to_string(score) + "\n" + run.substr(at);
}

// Under the runs folder's lock: the run there goes only for one that scored
// as much. One without its score was kept when it set the card's
// highscore, which the new run has been weighed against already; one that
// cannot be read may be anything, so it stays.
bool keeps_the_better(FILE* stored, FILE* replacement) {
    if (stored == nullptr) {
        return true;
    }
    const std::optional<uint16_t> before = recorded_score(stored);
    const std::optional<uint16_t> now = recorded_score(replacement);
    return std::ferror(stored) == 0 && now && (!before || *before <= *now);
}

// What the card holds, as a save weighs it: bytes the file lacks count as
// 0, and no file is 0. False when it is there but cannot be read.
bool card_highscore(const std::string& card, uint16_t* value) {
    const int fd = ::open((card + "/" + card_file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *value = 0;
        return errno == ENOENT;
    }
    struct stat st;
    uint8_t bytes[2] = {0, 0};
    const bool read = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::read(fd, bytes, 2) >= 0);
    ::close(fd);
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return read;
}

// Whether a kept session ran for a minute or more.
bool lasted_a_minute(const std::string& path) {
    FILE* f = open_plain(path);
    if (f == nullptr) {
        return false;
    }
    uint64_t frames = 0;
    std::string line;
    Error error;
    ReplayLine parsed;
    while (frames < RunsFolder::frames_in_a_minute && next_line(f, &line)) {
        if (parse_replay_line(line, &parsed, &error)) frames += parsed.frames;
    }
    std::fclose(f);
    return frames >= RunsFolder::frames_in_a_minute;
}

}  // namespace

void RunsFolder::say(const std::string& problem) {
    if (!failed_said_) {
        failed_said_ = true;
        report("cannot keep the run: " + problem);
    }
}

// Only the folder itself is made: a card that went away is not made again.
bool RunsFolder::make_folder() {
    if ((::mkdir(dir_.c_str(), 0777) == 0 || errno == EEXIST) && is_directory(dir_)) {
        return true;
    }
    say(shown(dir_) + ": cannot create the directory");
    return false;
}

void RunsFolder::write(const std::string& name, const std::string& text, platform::ReplaceRule rule) {
    std::string problem;
    if (!platform::replace_file(dir_, name, text, rule, &problem)) {
        say(shown(dir_ + "/" + name) + ": " + problem);
    }
}

void RunsFolder::clear_leftovers() { platform::remove_stale_temporaries(dir_, ""); }

void RunsFolder::keep_best(const std::string& run, uint16_t score) {
    if (!make_folder()) {
        return;
    }
    const platform::DirectoryLock card_lock(card_);
    if (!card_lock.held()) {
        say(shown(card_) + ": " + card_lock.problem());
        return;
    }
    uint16_t on_card = 0;
    if (card_highscore(card_, &on_card) && on_card <= score) {
        write("best.replay", with_score(run, score), keeps_the_better);
    }
}

void RunsFolder::keep_session(const std::string& run) {
    if (!make_folder()) {
        return;
    }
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
        struct stat st;
        if (::lstat((dir_ + "/" + name).c_str(), &st) != 0) {
            write(name, run, nullptr);
            prune();
            return;
        }
    }
}

// The sessions go, oldest first, but for the last few and the last few
// long ones. Their names sort by time.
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
    std::sort(sessions.rbegin(), sessions.rend());
    int long_ones = 0;
    for (size_t i = 0; i < sessions.size(); i++) {
        const std::string path = dir_ + "/" + sessions[i];
        const bool is_long = lasted_a_minute(path);
        const bool kept = i < sessions_kept || (is_long && long_ones < sessions_kept);
        long_ones += is_long ? 1 : 0;
        if (!kept) {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace host
