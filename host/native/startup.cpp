#include "host/native/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/common/files/files.h"
#include "host/common/output/frame_output.h"
#include "host/common/output/picture_crc.h"
#include "host/common/files/report.h"
#include "host/common/files/save_failure.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/replay/runs_folder.h"
#include "host/common/replay/share_link.h"
#include "host/common/run/run.h"
#include "host/common/run/session.h"
#include "host/common/run/viewer.h"
#include "host/native/backend_headless.h"
#include "host/native/options.h"
#include "host/native/output_clash.h"
#if GLIMBY_SUBMIT
#include "host/native/submit.h"
#endif
#include "host/native/window_start.h"
#include "platform/file_replace.h"
#include "platform/port.h"

namespace host {

namespace {

constexpr const char* version_text = "glimby-pixel " GLIMBY_VERSION;
// The X server went away under the window: the game ended then, with all
// it had written, but not as the player ended it.
constexpr int display_lost_status = 3;

// Until the frames start there is nothing a signal should let finish (the
// replay's check of a huge file can take long): it ends the program at once.
volatile std::sig_atomic_t frames_started = 0;

void on_signal(int signal_number) {
    if (frames_started == 0) {
        ::_exit(128 + signal_number);
    }
    request_stop(signal_number);
    platform::give_up_lock_waits();
}

// Before the frames a signal ends the program at once. From then on the
// handler only asks the loop to stop, so a save in progress completes; one
// still waiting for the card's lock is dropped. Interrupted file calls
// restart rather than fail, and a second signal ends the program at once.
// SIGHUP (the terminal closed) is taken as SIGTERM. A closed pipe and a
// file size limit make writes fail, which is said, instead of killing the
// game.
void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// A card that is there but cannot be written to loses every new highscore:
// said once at the start. The highscore on it still loads.
void check_card_writable(const std::string& dir, const std::string& named) {
    if (::access(dir.c_str(), W_OK) != 0) {
        report(named + ": cannot write to the directory: " + std::strerror(errno) +
               "; new highscores will not be kept");
    }
}

// An explicit card directory that names something else than a directory
// is a mistake on the command line, said before anything else is looked at.
bool card_option_valid(const Options& options, Error* error) {
    struct stat st;
    const bool found = options.sd_given && ::stat(options.sd.c_str(), &st) == 0;
    if (options.sd_given && ((found && !S_ISDIR(st.st_mode)) || (!found && errno == ENOTDIR))) {
        error->message = "--sd " + shown(options.sd) + ": not a directory";
        return false;
    }
    return true;
}

// The SD card directory, and in *save_dir where the highscore is kept. An
// explicit directory that does not exist is a missing card.
void set_up_card(const Options& options, std::string* save_dir) {
    if (options.sd_given) {
        struct stat st;
        const bool found = ::stat(options.sd.c_str(), &st) == 0;
        // A directory that is there but cannot be used (no permission, a
        // path too long) is a missing card too, but not a silent one.
        int unusable = found || errno == ENOENT ? 0 : errno;
        if (found && ::access(options.sd.c_str(), X_OK) != 0) {
            unusable = errno;
        }
        if (unusable != 0) {
            report("--sd " + shown(options.sd) + ": cannot use the directory: " + std::strerror(unusable) +
                   "; the highscore will not be kept");
            platform::sd_set_directory("");
            return;
        }
        platform::sd_set_directory(options.sd.c_str());
        *save_dir = found ? options.sd : "";
        if (found) {
            check_card_writable(options.sd, "--sd " + shown(options.sd));
        }
        return;
    }
    const std::string dir = data_directory();
    if (dir.empty() || !make_directories(dir)) {
        report("no data directory" + (dir.empty() ? "" : " at " + shown(dir)) + "; the highscore will not be kept");
    } else {
        *save_dir = dir;
        check_card_writable(dir, "the data directory " + shown(dir));
    }
    platform::sd_set_directory(dir.c_str());
}

// A share link's run, decoded into memory, and the name messages give it.
// A value that is neither a file nor a link, only perhaps DATA, is said
// both ways, since either may have been meant.
bool read_share_link(const std::string& link, std::string* name, std::string* text, Error* error) {
    *name = share_link_name(link);
    if (!decode_share_link(link, text, error)) {
        std::string as_file;
        struct stat st;
        if (link.find(share_link_marker) == std::string::npos && ::lstat(link.c_str(), &st) != 0) {
            as_file = errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR
                          ? "no such file"
                          : std::string("no file to be read (") + std::strerror(errno) + ")";
            as_file += ", and not a share link: ";
        }
        *error = Error{*name + ": " + as_file + error->message, true};
        return false;
    }
    return true;
}

// The replay of --replay: a file, or a share link's run.
bool open_replay(Run* run, const std::string& argument, Error* error) {
    if (!is_share_link(argument)) {
        return run->open_replay(argument, error);
    }
    std::string name, text;
    return read_share_link(argument, &name, &text, error) && run->open_replay_text(name, std::move(text), error);
}

// The run of --watch, a file or a share link, read whole into the viewer.
bool open_watched(Viewer* viewer, ReplayReader* reader, const std::string& argument, Error* error) {
    std::string name = shown(argument), text;
    if (is_share_link(argument)) {
        if (!read_share_link(argument, &name, &text, error) ||
            !reader->open_text(name, std::move(text), error)) {
            error->located = true;
            return false;
        }
    } else if (!reader->open(argument, error)) {
        error->located = true;
        return false;
    }
    return viewer->open(reader, name, error);
}

// --watch: the run in the viewer, in the window, until it is closed.
// Watching uses no card and writes nothing.
int watch(const Options& options) {
    ReplayReader reader;
    Viewer viewer;
    Error error;
    if (!open_watched(&viewer, &reader, options.watch, &error)) {
        report(error);
        return 2;
    }
    frames_started = 1;
    if (!watch_in_configured_window(options, &viewer, &error)) {
        report(error);
        return 2;
    }
    const int signal_number = stop_signal();
    if (signal_number == 0 && display_lost()) {
        report("the display went away");
        return display_lost_status;
    }
    return signal_number != 0 ? 128 + signal_number : 0;
}

int fail(const std::string& message) {
    report(message);
    return 2;
}

// --link [FILE]: the replay's share link on standard output.
int print_link(const Options& options) {
    std::string path = options.link_file;
    if (path.empty()) {
        const std::string dir = data_directory();
        if (dir.empty()) {
            return fail("--link: no data directory ($XDG_DATA_HOME or $HOME) to find the best run in");
        }
        path = RunsFolder(dir).best_path();
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            return fail("--link: no best run kept yet (" + shown(path) + ")");
        }
    }
    std::string link;
    Error error;
    if (!share_link_of_file(path, &link, &error)) {
        return fail(error.message);
    }
    link += '\n';
    if (std::fwrite(link.data(), 1, link.size(), stdout) != link.size() || std::fflush(stdout) != 0) {
        return fail("--link: cannot write standard output");
    }
    return 0;
}

}  // namespace

int host_run(int argc, const char* const* argv) {
    Options options;
    Error error;
    if (!parse_options(argc, argv, &options, &error)) {
        return fail(error.message);
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\nframe log CRC-32: %s, updated by %s\n", version_text, crc32_name(), picture_crc_path().name);
        return 0;
    }
    if (options.link) {
        return print_link(options);
    }
#if GLIMBY_SUBMIT
    if (!options.submit.empty()) {
        return submit_run({options.submit, options.submit_name, options.submit_run});
    }
#endif

    if (!options.write_config.empty()) {
        return write_default_config(options.write_config, &error) ? 0 : fail(error.message);
    }

    frames_started = 0;
    install_signal_handlers();
    if (!options.watch.empty()) {
        return watch(options);
    }
    Run run(options.headless ? Run::Mode::Check : Run::Mode::Play);
    if (!card_option_valid(options, &error)) {
        return fail(error.message);
    }
    // The replay before the card: one that is refused leaves no trace, not
    // even the data directory.
    Error open_error;
    if (!options.replay.empty() && !open_replay(&run, options.replay, &open_error)) {
        report(open_error);
        return 2;
    }
    std::string save_dir;
    set_up_card(options, &save_dir);
    // A save waiting for the card's lock holds up no frame.
    platform::sd_save_in_background();

    if (!outputs_apart(options, save_dir, &error)) {
        return fail(error.message);
    }

    if ((!options.record.empty() && !run.open_recording(options.record, &open_error)) ||
        (!options.frame_log.empty() && !run.open_frame_log(options.frame_log, &open_error)) ||
        !run.open_dumps(options.dump_dir, options.dump_frames, &open_error)) {
        report(open_error);
        return 2;
    }

    // Runs are kept with the card they belong to, the player's own: never
    // for a headless run, never on a card given with --sd.
    const bool keeping = !options.headless && !options.sd_given && !save_dir.empty();
    RunsFolder runs(save_dir);
    RunKeeper keeper(&runs);
    if (keeping) {
        runs.clear_leftovers();
        run.keep_runs(&keeper);
    }
    if (!options.headless && !open_configured_window(options, save_dir, keeping ? runs.best_path() : "", &open_error)) {
        report(open_error);
        return 2;
    }

    frames_started = 1;
    if (options.headless) {
        run_headless(&run);
    } else {
        play_in_window(&run);
    }
    const bool lost = !options.headless && display_lost();
    if (lost) {
        report("the display went away");
    }

    bool complete = false;
    for (const std::string& message : run.finish(&complete)) {
        report(message);
    }
    // 1 when the run did not make all it was asked for.
    const int status = lost ? display_lost_status : complete && !save_has_failed() ? 0 : 1;
    if (!options.headless) {
        if (best_run_wanted() && stop_signal() == 0 && !lost) {
            watch_best(runs.best_path());
        }
        close_configured_window();
    }
    const int signal_number = stop_signal();
    return signal_number != 0 ? 128 + signal_number : status;
}

}  // namespace host
