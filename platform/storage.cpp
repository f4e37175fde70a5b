#include "platform/storage.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_replace.h"
#include "platform/internal.h"

namespace platform {

namespace {

std::string card_directory;
// Whether the card was there once: a card that was never there is a
// missing card, which takes no saves in silence; one that went away since
// loses them, which is said.
bool card_seen = false;

// A stream from sd_open("w+b"): what is written to it collects in memory,
// and sd_close hands it to a save.
struct Replacing {
    FILE* stream = nullptr;
    char* bytes = nullptr;
    size_t size = 0;
    std::string name;
};

// What sd_set_recorded_file gave: the name, and its bytes.
std::string recorded_name;
std::string recorded_bytes;

// The game keeps at most one file open at a time; a few slots spare.
Replacing replacing[4];

struct Save {
    std::string directory;
    std::string name;
    std::string contents;
    ReplaceRule rule;
};

// Saves are made at once, or, once the host asks for it, one after another
// on a thread of the platform's own, so that a save waiting for the card's
// lock holds up no frame. The mutex guards everything below it.
std::mutex mutex;
std::condition_variable work_came;
std::condition_variable work_done;
std::deque<Save> queue;
bool saving = false;  // the thread is making a save
bool stopping = false;

// The thread, once asked for, until storage_reset. Saves still waiting are
// made before it stops.
void stop_worker(std::thread* thread) {
    {
        const std::lock_guard<std::mutex> hold(mutex);
        stopping = true;
        work_came.notify_all();
    }
    if (thread->joinable()) {
        thread->join();
    }
    const std::lock_guard<std::mutex> hold(mutex);
    stopping = false;
}

// A program that ends by exit() from deep in a library, before its run is
// over, still makes the saves it handed over; a thread left running then
// would end it in std::terminate instead.
struct SaveThread {
    std::thread thread;
    SaveThread() = default;
    SaveThread(const SaveThread&) = delete;
    SaveThread& operator=(const SaveThread&) = delete;
    ~SaveThread() { stop_worker(&thread); }
};
SaveThread worker;
// What became of the saves: the host is told of the first that fails, and
// again only after one has worked since.
bool failing = false;
std::atomic<bool> untold{false};
SaveFailure failure;

std::string no_room() { return std::string("no room for the new contents (") + std::strerror(ENOMEM) + ")"; }

bool card_present() {
    struct stat st;
    const bool present = !card_directory.empty() && ::stat(card_directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    card_seen = card_seen || present;
    return present;
}

// Only bare names: a name that could climb out of the card is no file.
bool bare_name(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// Called with the mutex held.
void note(const std::string& directory, bool made, const std::string& problem) {
    if (made) {
        failing = false;
    } else if (!failing) {
        failing = true;
        failure = SaveFailure{directory, problem};
        untold = true;
    }
}

void make(const Save& save) {
    std::string problem;
    const bool made = replace_file(save.directory, save.name, save.contents, save.rule, &problem);
    const std::lock_guard<std::mutex> hold(mutex);
    note(save.directory, made, problem);
}

void work() {
    std::unique_lock<std::mutex> hold(mutex);
    while (true) {
        work_came.wait(hold, [] { return stopping || !queue.empty(); });
        if (queue.empty()) {
            return;
        }
        const Save save = std::move(queue.front());
        queue.pop_front();
        saving = true;
        hold.unlock();
        make(save);
        hold.lock();
        saving = false;
        work_done.notify_all();
    }
}

void hand_over(Save save) {
    std::unique_lock<std::mutex> hold(mutex);
    if (!worker.thread.joinable()) {
        hold.unlock();
        make(save);
        return;
    }
    // A later save of the same file makes one still waiting its turn pointless.
    for (Save& waiting : queue) {
        if (waiting.directory == save.directory && waiting.name == save.name) {
            waiting = std::move(save);
            return;
        }
    }
    queue.push_back(std::move(save));
    work_came.notify_one();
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

FILE* open_replacement(const char* name) {
    for (Replacing& slot : replacing) {
        if (slot.stream == nullptr) {
            slot.stream = ::open_memstream(&slot.bytes, &slot.size);
            if (slot.stream != nullptr) {
                slot.name = name;
                return slot.stream;
            }
            break;
        }
    }
    const std::lock_guard<std::mutex> hold(mutex);
    note(card_directory, false, no_room());
    return nullptr;
}

void finish_replacing(Replacing& slot, ReplaceRule rule) {
    const bool written = std::ferror(slot.stream) == 0;
    const bool closed = std::fclose(slot.stream) == 0;
    if (written && closed) {
        hand_over(Save{card_directory, slot.name, std::string(slot.bytes, slot.size), rule});
    } else {
        const std::lock_guard<std::mutex> hold(mutex);
        note(card_directory, false, no_room());
    }
    std::free(slot.bytes);
    slot = Replacing{};
}

}  // namespace

void storage_reset() {
    sd_finish_saves();
    stop_worker(&worker.thread);
    const std::lock_guard<std::mutex> hold(mutex);
    failing = false;
    untold = false;
    failure = SaveFailure{};
    for (Replacing& slot : replacing) {
        if (slot.stream != nullptr) {
            std::fclose(slot.stream);
            std::free(slot.bytes);
        }
        slot = Replacing{};
    }
    card_directory.clear();
    card_seen = false;
    recorded_name.clear();
    recorded_bytes.clear();
    replace_reset();
}

void sd_set_recorded_file(const char* name, const uint8_t* bytes, size_t size) {
    recorded_name = name;
    recorded_bytes.assign(reinterpret_cast<const char*>(bytes), size);
}

void sd_set_directory(const char* path) {
    card_directory = path != nullptr ? path : "";
    card_seen = false;
    (void)card_present();
}

void sd_save_in_background() {
    if (worker.thread.joinable()) {
        return;
    }
    // Signals are for the host's own thread to take.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        worker.thread = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the saves are made at once, as before.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void sd_finish_saves() {
    std::unique_lock<std::mutex> hold(mutex);
    work_done.wait(hold, [] { return queue.empty() && !saving; });
}

bool sd_take_save_failure(SaveFailure* out) {
    if (!untold) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(mutex);
    *out = failure;
    untold = false;
    return true;
}

FILE* sd_open(const char* name, const char* mode) {
    if (!recorded_name.empty() && name != nullptr && recorded_name == name && mode != nullptr &&
        std::strcmp(mode, "rb") == 0) {
        return ::fmemopen(recorded_bytes.data(), recorded_bytes.size(), "rb");
    }
    if (!card_present() || !bare_name(name) || mode == nullptr) {
        if (card_seen && mode != nullptr && std::strcmp(mode, "w+b") == 0) {
            const std::lock_guard<std::mutex> hold(mutex);
            note(card_directory, false, "the directory is gone (" + std::string(std::strerror(ENOENT)) + ")");
        }
        return nullptr;
    }
    if (std::strcmp(mode, "rb") == 0) {
        // The load comes first in a run: the time to clear what killed
        // saves left behind.
        remove_stale_temporaries(card_directory, name);
        return open_for_reading(card_directory + "/" + name);
    }
    if (std::strcmp(mode, "w+b") == 0) {
        return open_replacement(name);
    }
    return nullptr;
}

void sd_close(FILE* stream, ReplaceRule rule) {
    if (stream == nullptr) {
        return;
    }
    for (Replacing& slot : replacing) {
        if (slot.stream == stream) {
            finish_replacing(slot, rule);
            return;
        }
    }
    std::fclose(stream);
}

}  // namespace platform
