/*
 * Turns the command line into an Options in two stages: a loop matches each argument in one
 * else-if chain, then the checks on combinations run once everything is read. Two lambdas in the
 * loop share its index and the split value, so a match can consume the following argument. Errors
 * travel through error->message, which must be empty on entry, since any text found there after an
 * argument ends the parse. The help text leaves out --submit and the dump options under the same
 * build conditions that make the parser refuse them.
 */
#include "host/native/options.h"

#include "host/common/files/files.h"
#include "host/common/output/picture.h"
#include "host/native/window_start.h"

#include <cstring>
#include <limits>

namespace host {

namespace {

// The window's options, each with a value; a build without the window
// refuses them by name.
bool is_window_option(const std::string& name) {
    return name == "--watch" || name == "--scale" || name == "--layout" || name == "--config" ||
           name == "--write-config";
}

}  // namespace

std::string usage_text() {
    std::string text = std::string("Usage: glimby-pixel [options]\n") + window_usage_what() +
                       "\n"
                       "Options:\n"
                       "  --headless            no window: input from --replay, frames as fast as they go\n"
                       "  --replay FILE         take each frame's input from a replay file, or from a\n"
                       "                        share link (index.html#run=DATA, or DATA alone)\n"
                       "  --record FILE         write the input of every frame as a replay file\n"
                       "  --link [FILE]         print the share link of a replay (default: the best\n"
                       "                        run kept, runs/best.replay in the data directory)\n"
                       "  --sd DIR              the directory that stands for the SD card\n"
                       "                        (default: $XDG_DATA_HOME/glimby-pixel)\n"
                       "  --frame-log FILE      one line per presented frame: number and CRC-32 of the\n"
                       "                        top screen, then the console text whenever it changed\n";
#if GLIMBY_SUBMIT
    text +=
        "  --submit URL [--name NAME] [FILE|LINK]\n"
        "                        send a run (default: the best run kept) to the\n"
        "                        leaderboard at URL under NAME; prints its rank and\n"
        "                        the link to watch it\n";
#endif
    if (png_writer_built()) {
        text +=
            "  --dump-dir DIR        where --dump-frames writes its PNG images\n"
            "  --dump-frames LIST    frames to save as top-NNNNNN.png and bottom-NNNNNN.png\n"
            "                        (LIST like 1,50,200 or 5,10-20,100- or all)\n";
    }
    text += window_usage_options();
    text +=
        "  --help                this text\n"
        "  --version             the version, and where the frame log's CRC-32 comes from\n";
    text += window_usage_keys();
    return text;
}

// Starts from the defaults, so nothing of an earlier parse survives. A repeated text option such
// as --replay keeps its last value, and after a failure *out may be partly filled.
bool parse_options(int argc, const char* const* argv, Options* out, Error* error) {
    *out = Options{};
    // Counts the arguments the loop starts on, not the values taken along with them: "--link FILE"
    // is one, "--link=FILE" too.
    int options_given = 0;
    for (int i = 1; i < argc; i++) {
        options_given++;
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        const size_t eq = arg.find('=');
        // Only arguments starting with "--" are split, at their first '=': "--replay=a=b" gives
        // the value "a=b", while a bare link with "#run=" in it stays whole.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }

        // True means that the name matched, even when the value is missing. The chain then stops
        // here and the message is seen after it, instead of the argument ending up as an unknown
        // option.
        const auto takes_value = [&](const char* name) -> bool {
            if (arg != name) {
                return false;
            }
            if (!has_value) {
                if (i + 1 >= argc) {
                    error->message = std::string(name) + " needs a value";
                    return true;
                }
                // Moving the shared index keeps the loop from reading the value as an argument.
                // Whatever comes next is taken, even with a leading dash.
                value = argv[++i];
                has_value = true;
            }
            if (value.empty()) {
                error->message = std::string(name) + " needs a value";
            }
            return true;
        };
        // Matches like takes_value: "--headless=1" is recognised and refused for its value, not
        // called unknown.
        const auto flag = [&](const char* name) -> bool {
            if (arg != name) {
                return false;
            }
            if (has_value) {
                error->message = std::string(name) + " takes no value";
            }
            return true;
        };

        if (arg == "--link") {
            out->link = true;
            // Its file is optional: the next argument, when it is no option.
            if (has_value) {
                out->link_file = value;
                if (value.empty()) error->message = "--link needs a file after '='";
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                // After "--link --help" the file stays empty and --help is read as the next
                // argument.
                out->link_file = argv[++i];
            }
#if GLIMBY_SUBMIT
        } else if (takes_value("--submit")) {
            out->submit = value;
        } else if (takes_value("--name")) {
            out->submit_name = value;
        } else if (!out->submit.empty() && out->submit_run.empty() && arg[0] != '-') {
            // A word without a dash is the run only once --submit has been read, and only the
            // first such word; a second one falls through to the unknown option error.
            out->submit_run = arg;
#else
        } else if (arg == "--submit" || arg == "--name") {
            error->message = arg + ": this build sends no runs (built with GLIMBY_SERVER=OFF)";
#endif
        } else if (flag("--headless")) {
            out->headless = true;
        } else if (flag("--help") || arg == "-h") {
            out->help = true;
        } else if (flag("--version")) {
            out->version = true;
        } else if (takes_value("--replay")) {
            out->replay = value;
        } else if (takes_value("--record")) {
            out->record = value;
        } else if (takes_value("--sd")) {
            out->sd = value;
            out->sd_given = true;
        } else if (takes_value("--frame-log")) {
            out->frame_log = value;
        } else if (!png_writer_built() && (arg == "--dump-frames" || arg == "--dump-dir")) {
            error->message = arg + ": this build writes no PNG images (built with GLIMBY_PNG=OFF)";
        } else if (takes_value("--dump-dir")) {
            out->dump_dir = value;
        } else if (takes_value("--dump-frames")) {
            // A missing value has already left its message, which parsing the empty text could
            // replace.
            if (error->message.empty()) {
                FrameSet::parse(value, &out->dump_frames, error);
            }
        } else if (is_window_option(arg)) {
            // The name is known to match by now, so takes_value serves only to fetch the value.
            if (!window_built) {
                error->message = arg + ": this build has no window (built with GLIMBY_WINDOW=OFF)";
            } else if (takes_value(arg.c_str()) && error->message.empty()) {
                window_option(arg, value, out, error);
            }
        } else {
            // Quotes argv[i], since arg has lost its "=value" part by now.
            error->message = "unknown option '" + std::string(argv[i]) + "' (see --help)";
        }
        if (!error->message.empty()) {
            return false;
        }
    }
    // Skips the checks on combinations, so "--headless --help" passes without a replay; a bad
    // argument has still failed above.
    if (out->help || out->version) {
        return true;
    }
    if (!out->submit_name.empty() && out->submit.empty()) {
        error->message = "--name goes with --submit";
        return false;
    }
    // "--submit URL --name N FILE" counts three, which is 1 + 1 + 1 and passes; adding --headless
    // makes four and fails.
    if (!out->submit.empty() &&
        options_given > 1 + (out->submit_name.empty() ? 0 : 1) + (out->submit_run.empty() ? 0 : 1)) {
        error->message = "--submit sends a run: not with other options";
        return false;
    }
    if (out->link && options_given > 1) {
        error->message = "--link prints a run's share link: not with other options";
        return false;
    }
    if (!out->watch.empty() && (out->headless || !out->replay.empty() || !out->record.empty() ||
                                !out->frame_log.empty() || !out->dump_frames.empty())) {
        error->message =
            "--watch shows a run in the window: not with --headless, --replay, --record, --frame-log or "
            "--dump-frames";
        return false;
    }
    // --link is let through because the check above already bars it from being joined with
    // --headless.
    if (!window_built && !out->headless && !out->link) {
        error->message = "this build has no window: run it with --headless --replay FILE";
        return false;
    }
    if (out->headless && out->replay.empty()) {
        error->message = "--headless needs --replay FILE";
        return false;
    }
    // Together with the next check this makes the two options come as a pair: outputs_apart builds
    // paths from dump_dir whenever frames are asked for.
    if (!out->dump_frames.empty() && out->dump_dir.empty()) {
        error->message = "--dump-frames needs --dump-dir DIR";
        return false;
    }
    if (!out->dump_dir.empty() && out->dump_frames.empty()) {
        error->message = "--dump-dir needs --dump-frames LIST";
        return false;
    }
    return true;
}

}  // namespace host
