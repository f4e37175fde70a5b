#include "platform/host.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/frame_loop.h"
#include "platform/files.h"
#include "platform/frame_output.h"
#include "platform/options.h"
#include "platform/session.h"
#include "platform/storage.h"
#if GLIMBY_WITH_SDL
#include "platform/backend_sdl.h"
#endif

namespace platform {

namespace {

constexpr const char* version_text = "glimby-pixel " GLIMBY_VERSION;

void on_signal(int signal_number) {
    request_stop(signal_number);
}

// The handler only asks the loop to stop, so a save in progress completes.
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
            *error = "--sd " + options.sd + ": not a directory";
            return false;
        }
        sd_set_directory(options.sd.c_str());
        return true;
    }
    const std::string dir = data_directory();
    if (dir.empty() || !make_directories(dir)) {
        std::fprintf(stderr, "glimby-pixel: no data directory%s%s; the highscore will not be kept\n",
                     dir.empty() ? "" : " at ", dir.c_str());
    }
    sd_set_directory(dir.c_str());
    return true;
}

bool set_up_dumps(const Options& options, std::string* error) {
    if (options.dump_frames.empty()) {
        return true;
    }
    if (!make_directories(options.dump_dir)) {
        *error = "--dump-dir " + options.dump_dir + ": cannot create the directory";
        return false;
    }
    frame_dumps_set(options.dump_dir, options.dump_frames);
    return true;
}

// Writing the recording or the frame log over the replay being read would
// destroy it.
bool overwrites_replay(const Options& options, const std::string& output) {
    struct stat replay, out;
    return !options.replay.empty() && !output.empty() && ::stat(options.replay.c_str(), &replay) == 0 &&
           ::stat(output.c_str(), &out) == 0 && replay.st_dev == out.st_dev && replay.st_ino == out.st_ino;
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
    install_signal_handlers();
    if (!set_up_card(options, &error)) {
        return fail(error);
    }

    if (overwrites_replay(options, options.record)) {
        return fail("--record " + options.record + ": that is the replay being read");
    }
    if (overwrites_replay(options, options.frame_log)) {
        return fail("--frame-log " + options.frame_log + ": that is the replay being read");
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

    game::main();

    current_driver()->stop();
    int status = 0;
    if (!recorder->close(&error)) {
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
