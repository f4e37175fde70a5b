#include "host/native/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/frame_loop.h"
#include "host/common/files.h"
#include "host/common/frame_output.h"
#include "host/common/output_failure.h"
#include "host/common/quoting.h"
#include "host/native/options.h"
#include "host/native/output_clash.h"
#include "host/common/session.h"
#include "platform/storage.h"
#if GLIMBY_WITH_SDL
#include "host/desktop/backend_sdl.h"
#endif

namespace platform {

namespace {

constexpr const char* version_text = "glimby-pixel 1.1";

// Until the frames start there is nothing a signal should let finish (the
// replay's check of a huge file can take long): it ends the program at once.
volatile std::sig_atomic_t frames_started = 0;

void on_signal(int signal_number) {
    if (frames_started == 0) {
        ::_exit(128 + signal_number);
    }
    request_stop(signal_number);
}

// Before the frames a signal ends the program at once. From then on the
// handler only asks the loop to stop, so a save in progress completes.
// Interrupted file calls restart rather than fail, and a second signal ends
// the program at once. A file size limit makes writes fail (the save keeps
// the old file) instead of killing the game.
void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

// The SD card directory. An explicit directory that does not exist is a
// missing card; one that names something else is a mistake on the command
// line.
bool set_up_card(const Options& options, std::string* error) {
    if (options.sd_given) {
        struct stat st;
        const bool found = ::stat(options.sd.c_str(), &st) == 0;
        if ((found && !S_ISDIR(st.st_mode)) || (!found && errno == ENOTDIR)) {
            *error = "--sd " + shown_path(options.sd) + ": not a directory";
            return false;
        }
        // A directory that is there but cannot be used (no permission, a
        // path too long) is a missing card too, but not a silent one.
        int unusable = found || errno == ENOENT ? 0 : errno;
        if (found && ::access(options.sd.c_str(), X_OK) != 0) {
            unusable = errno;
        }
        if (unusable != 0) {
            std::fprintf(stderr,
                         "glimby-pixel: --sd %s: cannot use the directory: %s; the highscore will not be kept\n",
                         shown_path(options.sd).c_str(), std::strerror(unusable));
            sd_set_directory("");
            return true;
        }
        sd_set_directory(options.sd.c_str());
        return true;
    }
    const std::string dir = data_directory();
    if (dir.empty() || !make_directories(dir)) {
        std::fprintf(stderr, "glimby-pixel: no data directory%s%s; the highscore will not be kept\n",
                     dir.empty() ? "" : " at ", shown_path(dir).c_str());
    }
    sd_set_directory(dir.c_str());
    return true;
}

bool set_up_dumps(const Options& options, std::string* error) {
    if (options.dump_frames.empty()) {
        return true;
    }
    if (!make_directories(options.dump_dir)) {
        *error = "--dump-dir " + shown_path(options.dump_dir) + ": cannot create the directory";
        return false;
    }
    frame_dumps_set(options.dump_dir, options.dump_frames);
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "glimby-pixel: %s\n", message.c_str());
    return 2;
}

}  // namespace

int host_run(int argc, const char* const* argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        return fail(error);
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", version_text);
        return 0;
    }

    session_reset();
    output_failures_reset();
    frames_started = 0;
    install_signal_handlers();
    if (!set_up_card(options, &error)) {
        return fail(error);
    }

    if (!outputs_apart(options, &error)) {
        return fail(error);
    }

    auto replay = std::make_unique<ReplayReader>();
    if (!options.replay.empty()) {
        if (!replay->open(options.replay, &error)) {
            // A replay error already names its file and line.
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        set_replay(replay.get());
    }
    auto recorder = std::make_unique<Recorder>();
    if (!options.record.empty()) {
        if (!recorder->open(options.record, &error)) {
            return fail(error);
        }
        set_recorder(recorder.get());
    }
    if (!options.frame_log.empty() && !frame_log_open(options.frame_log, &error)) {
        return fail(error);
    }
    if (!set_up_dumps(options, &error)) {
        return fail(error);
    }

    if (!options.headless) {
#if GLIMBY_WITH_SDL
        const Driver* window = sdl_driver_start(options, &error);
        if (window == nullptr) {
            return fail(error);
        }
        set_driver(window);
#else
        return fail("this build has no window; run with --headless --replay FILE");
#endif
    }

    frames_started = 1;
    game::main();

    current_driver()->stop();
    // 1 when the run did not make all it was asked for.
    int status = output_has_failed() ? 1 : 0;
    if (replay->changed()) {
        std::fprintf(stderr, "glimby-pixel: %s: the replay changed while it played; its run ended there\n",
                     shown_path(options.replay).c_str());
        status = 1;
    }
    if (!recorder->close(&error)) {
        std::fprintf(stderr, "glimby-pixel: %s\n", error.c_str());
        status = 1;
    }
    if (!frame_dumps_reached(&error)) {
        std::fprintf(stderr, "glimby-pixel: %s\n", error.c_str());
        status = 1;
    }
    if (!frame_output_close(&error)) {
        std::fprintf(stderr, "glimby-pixel: %s\n", error.c_str());
        status = 1;
    }
    const int signal_number = stop_signal();
    session_reset();
    return signal_number != 0 ? 128 + signal_number : status;
}

}  // namespace platform
