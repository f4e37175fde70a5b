// The web page's start-up code: the page calls main with what it was asked
// for (play, or a replay with --replay FILE, --fast to run it unpaced); main
// sets up the SD card and the backend, runs the game's main and reports the
// end to the page.
//
// The card of a live game is a directory kept in the browser's IndexedDB:
// loaded before the game starts and written back after every save (a save
// ends in the rename of its temporary file). The page starts the game only
// once no other tab runs it, so no tab saves over what another saved. A
// replay runs on a fresh card of its own, so that it plays the same in every
// browser; its frame log, in the format of the native --frame-log, is handed
// to the page at the end.
#include <emscripten.h>
#include <sys/stat.h>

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
// after every rename onto it; Module.cardWritten() settles once the last
// write-back has. False when the browser keeps no storage for the page (no
// IndexedDB, or one that refuses it): then there is no card at all, as on a
// handheld without one, so nothing is saved that would be lost.
// The bodies are JavaScript, whose => and === clang-format would split.
// clang-format off
EM_ASYNC_JS(int, mount_saved_card, (const char* dir), {
    const path = UTF8ToString(dir);
    if (typeof indexedDB === 'undefined' || !indexedDB) {
        return 0;
    }
    FS.mkdir(path);
    const sync = populate => new Promise(resolve => FS.syncfs(populate, error => resolve(!error)));
    try {
        FS.mount(IDBFS, {}, path);
        if (!(await sync(true))) {
            throw new Error('no storage');
        }
    } catch (e) {
        try {
            FS.unmount(path);
        } catch (ignored) {}
        FS.rmdir(path);
        return 0;
    }
    let writing = null;
    let again = false;
    const write_back = () => {
        if (writing) {
            again = true;
            return;
        }
        writing = (async() => {
            do {
                again = false;
                await sync(false);
            } while (again);
            writing = null;
        })();
    };
    Module.cardWritten = () => writing || Promise.resolve();
    const rename = FS.rename;
    FS.rename = (from, to) => {
        rename(from, to);
        if (to.startsWith(path + '/')) {
            write_back();
        }
    };
    return 1;
});

EM_JS(void, page_frame_log, (const char* path),
      { Module.page.frameLog(FS.readFile(UTF8ToString(path), {encoding : 'utf8'})); });
EM_JS(void, page_error, (const char* message), { Module.page.error(UTF8ToString(message)); });
EM_JS(void, page_no_storage, (), { Module.page.noStorage(); });
// clang-format on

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
            page_no_storage();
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
