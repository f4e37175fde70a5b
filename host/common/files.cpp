/*
 * Host helpers for paths, environment directories, small files and decimal numbers, which tell
 * failure through their return values. A directory path is built up prefix by prefix and then
 * checked as a whole. A file is checked by name, opened, checked again through its descriptor and
 * read under a size limit, with the text emptied on failure.
 */
#include "host/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directories(const std::string& path) {
    // The search starts at 1 so that a leading slash is no prefix of its own: "/a/b" makes "/a",
    // then "/a/b". The last round has slash at npos, where substr yields the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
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
    // A relative value counts as unset, and HOME is tried next.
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

bool read_small_file(const std::string& path, size_t limit, std::string* text, std::string* problem) {
    text->clear();
    problem->clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *problem = std::strerror(errno);
        }
        return false;
    }
    // Looked at before it is opened too: opening some devices does things.
    const int fd = S_ISREG(st.st_mode) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0 && S_ISREG(st.st_mode)) {
        *problem = std::strerror(errno);
        return false;
    }
    // The second check is on the open descriptor, since another file may have taken the name after
    // stat.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = "not a plain file";
        if (fd >= 0) ::close(fd);
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    // Reading ends once the text passes the limit, so it holds at most limit + 4096 bytes.
    while (text->size() <= limit && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *problem = std::strerror(errno);
            break;
        }
        text->append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (problem->empty() && text->size() > limit) {
        *problem = "larger than " + std::to_string(limit) + " bytes";
    }
    if (!problem->empty()) {
        text->clear();
        return false;
    }
    return true;
}

bool parse_decimal(std::string_view text, uint64_t limit, uint64_t* out) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests value * 10 + digit against limit without overflowing. With limit 255, "256" fails
        // at its last digit, as 25 > (255 - 6) / 10 = 24; "255" passes, as 25 is not above 25.
        if (digit > limit || value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

}  // namespace host
