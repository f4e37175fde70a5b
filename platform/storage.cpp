#include "platform/storage.h"

#include "platform/internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform {

namespace {

std::string card_directory;
// The process's umask, read once while no other thread runs: reading it
// means setting it for a moment.
mode_t file_mask = 022;

// A stream from sd_open("w+b"): its temporary file, and the file it replaces.
struct PendingReplace {
    FILE* stream;
    std::string temp_path;
    std::string final_path;
};

// The game keeps at most one file open at a time; a few slots spare.
PendingReplace pending[4];

bool card_present() {
    struct stat st;
    return !card_directory.empty() && ::stat(card_directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only bare names: a name that could climb out of the card is no file.
bool bare_name(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

FILE* open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
    }
    return f;
}

FILE* open_replacement(const std::string& path) {
    for (PendingReplace& slot : pending) {
        if (slot.stream != nullptr) {
            continue;
        }
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            return nullptr;
        }
        // mkstemp makes the file private; give it the usual permissions.
        (void)::fchmod(fd, 0666 & ~file_mask);
        FILE* f = ::fdopen(fd, "w+b");
        if (f == nullptr) {
            ::close(fd);
            ::unlink(temp.c_str());
            return nullptr;
        }
        slot = PendingReplace{f, temp, path};
        return f;
    }
    return nullptr;
}

bool sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void finish_replace(PendingReplace& slot) {
    FILE* f = slot.stream;
    slot.stream = nullptr;
    bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    ok = ok && ::fsync(::fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && ::rename(slot.temp_path.c_str(), slot.final_path.c_str()) == 0;
    if (!ok) {
        ::unlink(slot.temp_path.c_str());
        return;
    }
    (void)sync_directory(card_directory);
}

}  // namespace

void storage_reset() {
    for (PendingReplace& slot : pending) {
        if (slot.stream != nullptr) {
            std::fclose(slot.stream);
            ::unlink(slot.temp_path.c_str());
        }
        slot = PendingReplace{};
    }
    card_directory.clear();
}

void sd_set_directory(const char* path) {
    card_directory = path != nullptr ? path : "";
    file_mask = ::umask(0);
    ::umask(file_mask);
}

FILE* sd_open(const char* name, const char* mode) {
    if (!card_present() || !bare_name(name) || mode == nullptr) {
        return nullptr;
    }
    const std::string path = card_directory + "/" + name;
    if (std::strcmp(mode, "rb") == 0) {
        return open_for_reading(path);
    }
    if (std::strcmp(mode, "w+b") == 0) {
        return open_replacement(path);
    }
    return nullptr;
}

void sd_close(FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    for (PendingReplace& slot : pending) {
        if (slot.stream == stream) {
            finish_replace(slot);
            return;
        }
    }
    std::fclose(stream);
}

}  // namespace platform
