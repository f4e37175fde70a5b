// The web page's start-up code: the page calls main with what it was asked
// for (play on the card it mounted with --card DIR, play without a card, a
// replay with --replay FILE, --fast to run it unpaced, or a share link with
// --link FILE, the address's hash (#run=DATA[&fast]) as it is, decoded here
// as the native program decodes it: in the viewer, or with &fast run
// unpaced to check it; --date MS holds the game's clock for a run
// the page steps through, --ticking lets it go on from there a frame at a
// time); main sets up the SD card and the backend and
// starts the game or the viewer. From then on the page calls
// glimby_refresh at every display refresh, which runs the frames due, or
// glimby_steps to run frames at once; when a run is over it is finished
// and its end reported to the page.
//
// The card of a live game is a directory the page keeps in the browser's
// IndexedDB, filled before main and written back after every save. A live
// session is recorded in memory: the page is handed the session up to each
// game over (for "Share this run"), the best run when a flight sets a new
// highscore and the whole session when it ends (the page keeps them in
// IndexedDB). A replay runs on a fresh card of its own, so that it plays the
// same in every browser, and the viewer on no card; the frame log of either,
// in the format of the native --frame-log, is handed to the page once the
// run has been played through.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/common/files/files.h"
#include "host/common/output/frame_output.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/replay/share_link.h"
#include "host/common/run/run.h"
#include "host/common/run/viewer.h"
#include "host/web/backend_web.h"
#include "host/web/page_viewer.h"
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
EM_JS(void, page_run, (const char* kind, const char* text, int score), {
    Module.page.run(UTF8ToString(kind), UTF8ToString(text), score);
});
// clang-format on

// The runs of a live session, handed to the page.
class PageRuns : public host::RunSink {
public:
    void keep_best(const std::string& run, uint16_t score) override { page_run("best", run.c_str(), score); }
    void keep_session(const std::string& run) override { page_run("session", run.c_str(), 0); }
};

// The run outlives main: the page's refreshes drive its frames.
host::Run* run = nullptr;
bool replaying = false;
PageRuns page_runs;
host::RunKeeper keeper(&page_runs);
bool keeping = false;
bool watching = false;
uint64_t game_overs_told = 0;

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

// After frames of a live or replayed run (-1: the run is over): the run
// is finished, or the page told of a flight that ended, which it may share
// up to here.
int ran(int frames) {
    if (frames < 0) {
        end_run();
    } else if (keeping && keeper.game_overs() != game_overs_told) {
        game_overs_told = keeper.game_overs();
        page_run("game-over", keeper.to_last_game_over().c_str(), 0);
    }
    return frames;
}

// The viewer's frame log is complete.
void viewer_logged() {
    host::frame_output_close();
    page_frame_log(frame_log);
}

// The run of the share link the page put in `path`, named in messages as
// the native program names a link. A link longer than twice the limit,
// longer than any link of a run within it, is not read whole.
bool read_link(const std::string& path, std::string* link, std::string* name, std::string* text) {
    host::Error error;
    if (!host::read_small_file(path, 2 * host::share_link_max_text, link, &error)) {
        page_error(("the link cannot be read (" + error.message + ")").c_str());
        return false;
    }
    *name = host::share_link_name(*link);
    if (!host::decode_share_link(*link, text, &error)) {
        page_error((*name + ": " + error.message).c_str());
        return false;
    }
    return true;
}

// A share link's run in the viewer, named in messages as the native
// program names it.
int watch(const std::string& name, std::string text) {
    static host::ReplayReader reader;
    static host::Viewer viewer;
    host::Error error;
    if (!reader.open_text(name, std::move(text), &error) || !viewer.open(&reader, name, &error) ||
        !host::frame_log_open(frame_log, &error)) {
        page_error(error.message.c_str());
        return 2;
    }
    host::page_viewer_start(&viewer, host::open_page(host::WebPace::Display, false, nullptr, false), viewer_logged);
    watching = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string replay_path;
    std::string link_path;
    std::string card;
    host::WebPace pace = host::WebPace::Display;
    bool date_held = false;
    bool date_ticks = false;
    uint64_t held_date_ms = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
            replay_path = argv[++i];
        } else if (std::strcmp(argv[i], "--link") == 0 && i + 1 < argc) {
            link_path = argv[++i];
        } else if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc) {
            card = argv[++i];
        } else if (std::strcmp(argv[i], "--fast") == 0) {
            pace = host::WebPace::Fast;
        } else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) {
            date_held = true;
            held_date_ms = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--ticking") == 0) {
            date_ticks = true;
        } else {
            page_error((std::string("unknown start-up argument ") + argv[i]).c_str());
            return 2;
        }
    }

    // Emscripten starts with a umask that takes every permission away, so a
    // saved file could not be read back after a reload; use the usual one.
    ::umask(022);
    host::Error error;
    std::string link, link_name, link_text;
    if (!link_path.empty()) {
        if (!read_link(link_path, &link, &link_name, &link_text)) {
            return 2;
        }
        if (!host::share_link_has_option(link, "fast")) {
            return watch(link_name, std::move(link_text));
        }
        pace = host::WebPace::Fast;
    }
    replaying = !replay_path.empty() || !link_path.empty();
    static host::Run the_run(replaying ? host::Run::Mode::Check : host::Run::Mode::Play);
    if (replaying) {
        ::mkdir(replay_card, 0777);
        platform::sd_set_directory(replay_card);
        const bool opened = link_path.empty() ? the_run.open_replay(replay_path, &error)
                                              : the_run.open_replay_text(link_name, std::move(link_text), &error);
        if (!opened || !the_run.open_frame_log(frame_log, &error)) {
            page_error(error.message.c_str());
            return 2;
        }
    } else {
        // No card (the browser keeps no storage): nothing is saved that
        // would be lost.
        platform::sd_set_directory(card.c_str());
        the_run.keep_runs(&keeper);
        keeping = true;
    }
    run = &the_run;
    run->start(host::open_page(pace, !replaying, date_held ? &held_date_ms : nullptr, date_ticks));
    return 0;
}

// --- called by the page ---

extern "C" {

// Whether main opened the viewer (a share link without &fast).
EMSCRIPTEN_KEEPALIVE int glimby_watching() { return watching ? 1 : 0; }

// At every display refresh, with its time in milliseconds: the frames run.
EMSCRIPTEN_KEEPALIVE int glimby_refresh(double time_ms) {
    if (watching) {
        return host::page_viewer_refresh(time_ms);
    }
    return ran(run != nullptr ? host::page_refresh(run, time_ms) : 0);
}

// Up to `count` frames at once: the frames run.
EMSCRIPTEN_KEEPALIVE int glimby_steps(int count) {
    if (watching) {
        return host::page_viewer_steps(count);
    }
    return ran(run != nullptr ? host::page_steps(run, count) : 0);
}

}  // extern "C"
