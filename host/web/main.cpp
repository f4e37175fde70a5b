// The web page's start-up code: the page calls main with what it was asked
// for (play, or a replay with --replay FILE, --fast to run it unpaced); main
// sets up the SD card and the backend, runs the game's main and reports the
// end to the page.
//
// The card of a live game is a directory kept in the browser's IndexedDB:
// loaded before the game starts and written back after every save (a save
// ends in the rename of its temporary file). A replay runs on a fresh card
// of its own, so that it plays the same in every browser; its frame log, in
// the format of the native --frame-log, is handed to the page at the end.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/common/run.h"
#include "host/web/backend_web.h"
#include "platform/port.h"

namespace {

constexpr const char* saved_card = "/card";
constexpr const char* replay_card = "/replay-card";
constexpr const char* frame_log = "/frame.log";

// Mounts the card, fills it from IndexedDB and, from then on, writes it back
// after every rename onto it. False when the browser keeps no storage for
// the page; the card then lasts as long as the page.
EM_ASYNC_JS(int, mount_saved_card, (const char* dir), {
    const path = UTF8ToString(dir);
    FS.mkdir(path);
    try {
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        return 0;
    }
    const sync = populate => new Promise(resolve => FS.syncfs(populate, error => resolve(!error)));
    if (!(await sync(true))) {
        return 0;
    }
    let writing = false;
    let again = false;
    const write_back = async () => {
        if (writing) {
            again = true;
            return;
        }
        writing = true;
        do {
            again = false;
            await sync(false);
        } while (again);
        writing = false;
    };
    const rename = FS.rename;
    FS.rename = (from, to) => {
        rename(from, to);
        if (to.startsWith(path + '/')) {
            write_back();
        }
    };
    return 1;
});

EM_JS(void, page_frame_log, (const char* path), {
    Module.page.frameLog(FS.readFile(UTF8ToString(path), {encoding: 'utf8'}));
});
EM_JS(void, page_error, (const char* message), { Module.page.error(UTF8ToString(message)); });

}  // namespace

int main(int argc, char** argv) {
    std::string replay_path;
    host::WebPace pace = host::WebPace::Display;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
            replay_path = argv[++i];
        } else if (std::strcmp(argv[i], "--fast") == 0) {
            pace = host::WebPace::Fast;
        } else {
            page_error((std::string("unknown start-up argument ") + argv[i]).c_str());
            return 2;
        }
    }

    // Emscripten starts with a umask that takes every permission away, so a
    // saved file could not be read back after a reload; use the usual one.
    ::umask(022);
    host::Run run;
    std::string error;
    if (!replay_path.empty()) {
        ::mkdir(replay_card, 0777);
        platform::sd_set_directory(replay_card);
        if (!run.open_replay(replay_path, &error) || !run.open_frame_log(frame_log, &error)) {
            page_error(error.c_str());
            return 2;
        }
    } else {
        if (!mount_saved_card(saved_card)) {
            std::fprintf(stderr, "glimby-pixel: this browser keeps no storage for the page; "
                                 "the highscore lasts until the page is closed\n");
        }
        platform::sd_set_directory(saved_card);
    }

    run.play(host::open_page(pace, replay_path.empty()));

    bool complete = false;
    for (const std::string& message : run.finish(&complete)) {
        page_error(message.c_str());
    }
    const int status = complete ? 0 : 1;
    if (status == 0 && !replay_path.empty()) {
        page_frame_log(frame_log);
    }
    host::close_page();
    return status;
}
