// The web page's start-up code: the page calls main with what it was asked
// for (play on the card it mounted with --card DIR, play without a card, or
// a replay with --replay FILE, --fast to run it unpaced; --date MS holds the
// game's clock for a run the page steps through); main sets up the SD card
// and the backend and starts the game. From then on the page calls
// glimby_refresh at every display refresh, which runs the frames due, or
// glimby_steps to run frames at once; when the run is over it is finished
// and its end reported to the page.
//
// The card of a live game is a directory the page keeps in the browser's
// IndexedDB, filled before main and written back after every save. A replay
// runs on a fresh card of its own, so that it plays the same in every
// browser; its frame log, in the format of the native --frame-log, is handed
// to the page at the end.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/run.h"
#include "host/web/backend_web.h"
#include "platform/port.h"

namespace {

constexpr const char* replay_card = "/replay-card";
constexpr const char* frame_log = "/frame.log";

// The JavaScript in EM_JS is no C++ to clang-format.
// clang-format off
EM_JS(void, page_frame_log, (const char* path), {
    Module.page.frameLog(FS.readFile(UTF8ToString(path), {encoding: 'utf8'}));
});
EM_JS(void, page_error, (const char* message), { Module.page.error(UTF8ToString(message)); });
// clang-format on

// The run outlives main: the page's refreshes drive its frames.
host::Run* run = nullptr;
bool replaying = false;

void end_run() {
    bool complete = false;
    for (const std::string& message : run->finish(&complete)) {
        page_error(message.c_str());
    }
    if (complete && replaying) {
        page_frame_log(frame_log);
    }
    run = nullptr;
    host::close_page();
}

}  // namespace

int main(int argc, char** argv) {
    std::string replay_path;
    std::string card;
    host::WebPace pace = host::WebPace::Display;
    bool date_held = false;
    uint64_t held_date_ms = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
            replay_path = argv[++i];
        } else if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc) {
            card = argv[++i];
        } else if (std::strcmp(argv[i], "--fast") == 0) {
            pace = host::WebPace::Fast;
        } else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) {
            date_held = true;
            held_date_ms = std::strtoull(argv[++i], nullptr, 10);
        } else {
            page_error((std::string("unknown start-up argument ") + argv[i]).c_str());
            return 2;
        }
    }

    // Emscripten starts with a umask that takes every permission away, so a
    // saved file could not be read back after a reload; use the usual one.
    ::umask(022);
    static host::Run the_run;
    host::Error error;
    replaying = !replay_path.empty();
    if (replaying) {
        ::mkdir(replay_card, 0777);
        platform::sd_set_directory(replay_card);
        if (!the_run.open_replay(replay_path, &error) || !the_run.open_frame_log(frame_log, &error)) {
            page_error(error.message.c_str());
            return 2;
        }
    } else {
        // No card (the browser keeps no storage): nothing is saved that
        // would be lost.
        platform::sd_set_directory(card.c_str());
    }
    run = &the_run;
    run->start(host::open_page(pace, !replaying, date_held ? &held_date_ms : nullptr));
    return 0;
}

// --- called by the page ---

extern "C" {

// At every display refresh, with its time in milliseconds: the frames run.
EMSCRIPTEN_KEEPALIVE int glimby_refresh(double time_ms) {
    const int frames = run != nullptr ? host::page_refresh(run, time_ms) : 0;
    if (frames < 0) {
        end_run();
    }
    return frames;
}

// Up to `count` frames at once: the frames run.
EMSCRIPTEN_KEEPALIVE int glimby_steps(int count) {
    const int frames = run != nullptr ? host::page_steps(run, count) : 0;
    if (frames < 0) {
        end_run();
    }
    return frames;
}

}  // extern "C"
