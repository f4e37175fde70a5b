#include "host/native/options.h"

#include "host/common/files/files.h"
#include "host/common/output/picture.h"
#if GLIMBY_WINDOW
#include "host/desktop/window_settings.h"
#endif

#include <cstring>
#include <limits>

namespace host {

std::string usage_text() {
#if GLIMBY_WINDOW
    const char* const what = "Flap the glimby through the pipes. Without options the game opens a window.\n";
#else
    const char* const what =
        "Flap the glimby through the pipes. This build has no window: it plays replays\n"
        "headless (--headless --replay FILE).\n";
#endif
    std::string text = std::string("Usage: glimby-pixel [options]\n") + what +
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
    if (png_writer_built()) {
        text +=
            "  --dump-dir DIR        where --dump-frames writes its PNG images\n"
            "  --dump-frames LIST    frames to save as top-NNNNNN.png and bottom-NNNNNN.png\n"
            "                        (LIST like 1,50,200 or 5,10-20,100- or all)\n";
    }
#if GLIMBY_WINDOW
    text += "  --watch FILE          show a replay file or a share link in the viewer\n";
    text += "  --scale N             window scale, " + std::to_string(smallest_scale) + " to " +
            std::to_string(largest_scale) +
            " (default: the largest that fits)\n"
            "  --layout L            stacked (default), side or large\n"
            "  --config FILE         the configuration file (default:\n"
            "                        $XDG_CONFIG_HOME/glimby-pixel/glimby-pixel.ini)\n"
            "  --write-config FILE   write the default configuration, with comments, to a\n"
            "                        new FILE and exit\n";
#endif
    text +=
        "  --help                this text\n"
        "  --version             the version, and where the frame log's CRC-32 comes from\n";
#if GLIMBY_WINDOW
    text +=
        "\n"
        "Keys: A, B, X, Y, L, R on the same letters; Space is A as well; arrows are the\n"
        "D-pad; Q and E are ZL and ZR; Enter is START (pressed twice, it ends the\n"
        "game); Backspace is SELECT. The left mouse button on the bottom screen is the\n"
        "stylus. Gamepads: face buttons where the handheld has them (east A, south B,\n"
        "north X, west Y), shoulders L and R, triggers ZL and ZR, Start is START, Back\n"
        "is SELECT, the left stick the Circle Pad, the right stick the C-stick (or,\n"
        "after a click of it, a pointer on the bottom screen that the right trigger\n"
        "touches with).\n"
        "Escape or P (the pad's guide button) pauses and resumes, and so does a click;\n"
        "while paused, '.' runs one frame. Tab, held, runs the game fast, Left Shift\n"
        "slow. F1 shows the controls, F2 changes them, F9 the scaling, F10 the layout,\n"
        "F11 or Alt+Enter toggles fullscreen, F12 saves a screenshot, W ends the game\n"
        "and watches the best run kept, C copies its share link. Every key and button\n"
        "can be changed in the configuration file. A FILE of '-' is standard output\n"
        "(standard input for --replay).\n"
        "Watching (--watch): K plays and pauses, ',' and '.' step a frame back and\n"
        "forward, '[' and ']' go 10 seconds back and forward, '-' and '=' change the\n"
        "speed (0.25x to 8x), Home and End go to the first and last frame, 0 to 9 to\n"
        "tenths of the run.\n";
#endif
    return text;
}

bool parse_options(int argc, const char* const* argv, Options* out, std::string* error) {
    *out = Options{};
    int options_given = 0;
    for (int i = 1; i < argc; i++) {
        options_given++;
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }

        const auto takes_value = [&](const char* name) -> bool {
            if (arg != name) {
                return false;
            }
            if (!has_value) {
                if (i + 1 >= argc) {
                    *error = std::string(name) + " needs a value";
                    return true;
                }
                value = argv[++i];
                has_value = true;
            }
            if (value.empty()) {
                *error = std::string(name) + " needs a value";
            }
            return true;
        };
        const auto flag = [&](const char* name) -> bool {
            if (arg != name) {
                return false;
            }
            if (has_value) {
                *error = std::string(name) + " takes no value";
            }
            return true;
        };

        if (arg == "--link") {
            out->link = true;
            // Its file is optional: the next argument, when it is no option.
            if (has_value) {
                out->link_file = value;
                if (value.empty()) *error = "--link needs a file after '='";
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                out->link_file = argv[++i];
            }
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
            *error = arg + ": this build writes no PNG images (built with GLIMBY_PNG=OFF)";
        } else if (takes_value("--dump-dir")) {
            out->dump_dir = value;
        } else if (takes_value("--dump-frames")) {
            if (error->empty()) {
                FrameSet::parse(value, &out->dump_frames, error);
            }
#if GLIMBY_WINDOW
        } else if (takes_value("--watch")) {
            out->watch = value;
        } else if (takes_value("--scale")) {
            if (error->empty() && !parse_scale(value, &out->window.scale)) {
                *error = "--scale wants " + scale_choices();
            }
            out->scale_given = true;
        } else if (takes_value("--config")) {
            out->config = value;
        } else if (takes_value("--write-config")) {
            out->write_config = value;
        } else if (takes_value("--layout")) {
            out->layout_given = true;
            if (error->empty() && !parse_layout(value, &out->window.layout)) {
                *error = "--layout wants " + layout_choices();
            }
#else
        } else if (arg == "--scale" || arg == "--layout" || arg == "--config" || arg == "--write-config" ||
                   arg == "--watch") {
            *error = arg + ": this build has no window (built with GLIMBY_WINDOW=OFF)";
#endif
        } else {
            *error = "unknown option '" + std::string(argv[i]) + "' (see --help)";
        }
        if (!error->empty()) {
            return false;
        }
    }
    if (out->help || out->version) {
        return true;
    }
    if (out->link && options_given > 1) {
        *error = "--link prints a run's share link: not with other options";
        return false;
    }
    if (!out->watch.empty() && (out->headless || !out->replay.empty() || !out->record.empty() ||
                                !out->frame_log.empty() || !out->dump_frames.empty())) {
        *error =
            "--watch shows a run in the window: not with --headless, --replay, --record, --frame-log or "
            "--dump-frames";
        return false;
    }
#if !GLIMBY_WINDOW
    if (!out->headless) {
        *error = "this build has no window: run it with --headless --replay FILE";
        return false;
    }
#endif
    if (out->headless && out->replay.empty()) {
        *error = "--headless needs --replay FILE";
        return false;
    }
    if (!out->dump_frames.empty() && out->dump_dir.empty()) {
        *error = "--dump-frames needs --dump-dir DIR";
        return false;
    }
    if (!out->dump_dir.empty() && out->dump_frames.empty()) {
        *error = "--dump-dir needs --dump-frames LIST";
        return false;
    }
    return true;
}

}  // namespace host
