#include "host/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/common/report.h"

namespace host {

bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directories(const std::string& path) {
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

bool replace_file(const std::string& given, const std::string& text, std::string* error) {
    std::string path = given;
    struct stat st;
    if (::lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (::realpath(given.c_str(), target) == nullptr) {
            *error = shown(given) + ": " + std::strerror(errno);
            return false;
        }
        path = target;
    }
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!make_directories(dir)) {
        *error = shown(dir) + ": cannot create the directory";
        return false;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = shown(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int saved_errno = errno;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        *error = shown(path) + ": " + std::strerror(written ? errno : saved_errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is on disk once the directory is.
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

FILE* open_output(const std::string& path) {
    if (path != standard_stream) {
        return std::fopen(path.c_str(), "w");
    }
    const int fd = ::dup(STDOUT_FILENO);
    FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (fd >= 0 && out == nullptr) {
        ::close(fd);
    }
    return out;
}

std::string output_name(const std::string& path) { return path == standard_stream ? "standard output" : path; }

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
        if (digit > limit || value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

}  // namespace host
