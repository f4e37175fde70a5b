#include "platform/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/internal.h"

namespace platform {

namespace {

std::string card_directory;
// The process's umask, read once while no other thread runs: reading it
// means setting it for a moment.
mode_t file_mask = 022;

// A stream from sd_open("w+b"): its temporary file, the file it replaces,
// and the card directory, held open for its lock.
struct PendingReplace {
    FILE* stream;
    std::string temp_path;
    std::string final_path;
    int card_fd;
};

// What sd_set_recorded_file gave: the name, and its bytes.
std::string recorded_name;
std::string recorded_bytes;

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

// Programs that share a card take turns through an advisory lock on the card
// directory itself, so no lock file shows on the card. A save holds it shared
// while it creates and locks its temporary file, and exclusive while it reads
// what the file holds now, compares and renames; the start-up clean-up holds
// it exclusive. Every temporary file is locked by the save writing it, so an
// unlocked one seen under the exclusive lock belongs to a program that died.
int open_card_directory() { return ::open(card_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A lock that cannot be had at all (a file system without locks) is no
// reason to lose the save: it goes on unlocked.
bool lock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// What a save file holds, read as the load reads it: a missing file counts
// as 0, as does anything that is no plain file (a pipe, a device), which the
// load reads as 0 too. False when a file is there that cannot be read.
bool stored_value(const std::string& path, uint16_t* value) {
    *value = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISREG(st.st_mode)) {
        uint8_t bytes[2] = {0, 0};
        ok = ::pread(fd, bytes, 2, 0) >= 0;
        *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    ::close(fd);
    return ok;
}

// The value a replacing stream holds: its first two bytes.
bool written_value(FILE* stream, uint16_t* value) {
    uint8_t bytes[2] = {0, 0};
    const bool ok = ::pread(::fileno(stream), bytes, 2, 0) >= 0;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return ok;
}

// Whether entry is a temporary file of a save of name: NAME.XXXXXX.
bool is_temporary_of(const char* entry, const char* name) {
    const size_t length = std::strlen(name);
    if (std::strncmp(entry, name, length) != 0 || entry[length] != '.' || std::strlen(entry + length + 1) != 6) {
        return false;
    }
    for (const char* c = entry + length + 1; *c != '\0'; c++) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// Temporary files of name left by programs that died in the middle of a
// save. Those of a save in progress elsewhere are locked and stay.
void remove_stale_temporaries(const char* name) {
    const int card_fd = open_card_directory();
    if (card_fd < 0) {
        return;
    }
    // A card busy with another program's save is left for the next start.
    if (!lock(card_fd, LOCK_EX | LOCK_NB)) {
        ::close(card_fd);
        return;
    }
    const int listed_fd = ::dup(card_fd);
    DIR* dir = listed_fd >= 0 ? ::fdopendir(listed_fd) : nullptr;
    if (dir == nullptr) {
        if (listed_fd >= 0) {
            ::close(listed_fd);
        }
        ::close(card_fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_of(entry->d_name, name)) {
            continue;
        }
        const int fd = ::openat(card_fd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lock(fd, LOCK_EX | LOCK_NB)) {
            (void)::unlinkat(card_fd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
    ::close(card_fd);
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
        const int card_fd = open_card_directory();
        if (card_fd < 0) {
            return nullptr;
        }
        const bool card_locked = lock(card_fd, LOCK_SH);
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            ::close(card_fd);
            return nullptr;
        }
        // Nobody else locks a fresh file: this never waits.
        (void)lock(fd, LOCK_EX);
        if (card_locked) {
            (void)lock(card_fd, LOCK_UN);
        }
        // mkstemp makes the file private; give it the usual permissions.
        (void)::fchmod(fd, 0666 & ~file_mask);
        FILE* f = ::fdopen(fd, "w+b");
        if (f == nullptr) {
            ::unlink(temp.c_str());
            ::close(fd);
            ::close(card_fd);
            return nullptr;
        }
        slot = PendingReplace{f, temp, path, card_fd};
        return f;
    }
    return nullptr;
}

// A compare-and-replace: the new file goes in only if the file holds no
// higher value by now (another program on the card may have saved since
// this one loaded) and can be read at all. Otherwise the save is dropped,
// silently, like any failed save.
void finish_replace(PendingReplace& slot) {
    FILE* f = slot.stream;
    slot.stream = nullptr;
    bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    ok = ok && ::fsync(::fileno(f)) == 0;
    uint16_t new_value = 0;
    ok = ok && written_value(f, &new_value);
    // From here to the rename no other program reads or replaces the file.
    (void)lock(slot.card_fd, LOCK_EX);
    ok = std::fclose(f) == 0 && ok;
    uint16_t old_value = 0;
    ok = ok && stored_value(slot.final_path, &old_value) && old_value <= new_value;
    ok = ok && ::rename(slot.temp_path.c_str(), slot.final_path.c_str()) == 0;
    if (!ok) {
        ::unlink(slot.temp_path.c_str());
    } else {
        (void)::fsync(slot.card_fd);
    }
    ::close(slot.card_fd);
}

}  // namespace

void storage_reset() {
    for (PendingReplace& slot : pending) {
        if (slot.stream != nullptr) {
            std::fclose(slot.stream);
            ::unlink(slot.temp_path.c_str());
            ::close(slot.card_fd);
        }
        slot = PendingReplace{};
    }
    card_directory.clear();
    recorded_name.clear();
    recorded_bytes.clear();
}

void sd_set_recorded_file(const char* name, const uint8_t* bytes, size_t size) {
    recorded_name = name;
    recorded_bytes.assign(reinterpret_cast<const char*>(bytes), size);
}

void sd_set_directory(const char* path) {
    card_directory = path != nullptr ? path : "";
    file_mask = ::umask(0);
    ::umask(file_mask);
}

FILE* sd_open(const char* name, const char* mode) {
    if (!recorded_name.empty() && name != nullptr && recorded_name == name && mode != nullptr &&
        std::strcmp(mode, "rb") == 0) {
        return ::fmemopen(recorded_bytes.data(), recorded_bytes.size(), "rb");
    }
    if (!card_present() || !bare_name(name) || mode == nullptr) {
        return nullptr;
    }
    const std::string path = card_directory + "/" + name;
    if (std::strcmp(mode, "rb") == 0) {
        // The load comes first in a run: the time to clear what crashed
        // saves left behind.
        remove_stale_temporaries(name);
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
