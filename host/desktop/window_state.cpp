/*
 * Carries the window's state between its INI text, a WindowState and the WindowConfig. On reading,
 * on_entry gathers single entries into a Reading, and parse_window_state then decides which of
 * them hold together well enough to be passed on. apply_window_state lays the result over the
 * configuration, using the recorded settings to tell which entries have changed since.
 * window_state_text writes the names and words that on_entry looks for, so the two must change
 * together.
 */
#include "host/desktop/window_state.h"

#include <ini.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/desktop/window_layout.h"
#include "host/desktop/window_settings.h"
#include "platform/file_replace.h"

namespace host {

namespace {

// Big enough for any desktop, small enough that no arithmetic on it
// overflows.
constexpr uint64_t largest_side = 65536;
// The state file is a few lines; anything bigger is no state file.
constexpr size_t largest_file = 4096;

// Takes 1 to 65536. A refused value leaves *out alone, so the side stays at the 0 that stands for
// not given.
bool parse_side(const char* value, int* out) {
    uint64_t number = 0;
    if (!parse_decimal(value, largest_side, &number) || number < 1) {
        return false;
    }
    *out = static_cast<int>(number);
    return true;
}

// The sign is taken off before parse_decimal and put back after, since a place left of or above
// the desktop's origin is negative: "-12" reads 12 and gives -12.
bool parse_coordinate(const char* value, int* out) {
    const bool negative = value[0] == '-';
    uint64_t number = 0;
    if (!parse_decimal(value + (negative ? 1 : 0), largest_side, &number)) {
        return false;
    }
    *out = negative ? -static_cast<int>(number) : static_cast<int>(number);
    return true;
}

// What on_entry collects across its calls. The halves of the size and the place stay apart here
// because their entries arrive one at a time and either may be missing.
struct Reading {
    WindowState state;
    int width = 0, height = 0;
    std::optional<int> x, y;
    KeptSettings configured;
    int configured_entries = 0;
};

// Parses into a local first, so a value that is refused leaves *out as it was, empty or holding
// what an earlier entry gave.
template <typename Value, typename Parse>
void take(const char* value, Parse parse, std::optional<Value>* out) {
    Value v{};
    if (parse(value, &v)) {
        *out = v;
    }
}

int on_entry(void* user, const char* section, const char* name, const char* value) {
    Reading& r = *static_cast<Reading*>(user);
    const std::string_view entry = name;
    if (strcmp(section, "window") == 0) {
        if (entry == "layout") take(value, parse_layout, &r.state.layout);
        if (entry == "scale") take(value, parse_scale, &r.state.scale);
        if (entry == "scaling") take(value, parse_scaling, &r.state.scaling);
        if (entry == "fullscreen") take(value, parse_yes_no, &r.state.fullscreen);
        if (entry == "width") parse_side(value, &r.width);
        if (entry == "height") parse_side(value, &r.height);
        if (entry == "x") take(value, parse_coordinate, &r.x);
        if (entry == "y") take(value, parse_coordinate, &r.y);
    } else if (strcmp(section, "configuration") == 0) {
        KeptSettings& c = r.configured;
        // The word "none" stands for scale 0, which parse_scale would refuse; the comma expression
        // stores the 0 and counts as understood.
        const bool known =
            (entry == "layout" && parse_layout(value, &c.layout)) ||
            (entry == "scale" && (strcmp(value, "none") == 0 ? (c.scale = 0, true) : parse_scale(value, &c.scale))) ||
            (entry == "scaling" && parse_scaling(value, &c.scaling)) ||
            (entry == "fullscreen" && parse_yes_no(value, &c.fullscreen));
        r.configured_entries += known ? 1 : 0;
    }
    // Nonzero tells the INI parser to go on, so an unknown name or a refused value costs only that
    // entry.
    return 1;
}

}  // namespace

std::string window_state_path() {
    const std::string dir = xdg_directory("XDG_STATE_HOME", ".local/state");
    return dir.empty() ? "" : dir + "/window.ini";
}

WindowState parse_window_state(const std::string& text) {
    Reading r;
    if (ini_parse_string(text.c_str(), on_entry, &r) != 0) {
        return {};
    }
    // A size and a place come whole or not at all.
    if (r.width > 0 && r.height > 0) {
        // Without a layout entry the size is measured against the stacked layout, the same default
        // window_state_text writes.
        const Size smallest = layout_size(r.state.layout.value_or(Layout::Stacked));
        if (r.width < smallest.w || r.height < smallest.h) {
            return {};
        }
        r.state.size = WindowSize{r.width, r.height};
    }
    if (r.x && r.y) {
        r.state.position = std::make_pair(*r.x, *r.y);
    }
    // With fewer entries understood the record is dropped as a whole, and apply_window_state then
    // treats every setting as unedited.
    if (r.configured_entries == 4) {
        r.state.configured = r.configured;
    }
    return r.state;
}

WindowState load_window_state(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // What a save killed on the way left behind goes, as on the card.
    platform::remove_stale_temporaries(directory_of(path), name_of(path));
    std::string text;
    Error problem;
    if (!read_small_file(path, largest_file, &text, &problem)) {
        // A failure without a message passes in silence; only one that says something is reported.
        if (!problem.message.empty()) {
            report(shown(path) + ": " + problem.message + "; the window's state is not read");
        }
        return {};
    }
    return parse_window_state(text);
}

void apply_window_state(const WindowState& state, WindowConfig* config) {
    // An entry the configuration file still says as it did is the state's;
    // one it says otherwise now was edited since.
    const auto unedited = [&](auto KeptSettings::*setting) {
        // Compares the setting recorded in the state with the one the configuration gives now.
        // Without a record there is nothing to compare, and the state wins.
        return !state.configured || (*state.configured).*setting == config->configured.*setting;
    };
    // Whether the saved size still suits the layout and scale in use. It turns false only when the
    // state has one of these and the configuration overrules it; an entry missing from the state
    // leaves it true. With a recorded scale of 2 and a configured one of 3 now, the 3 stays and
    // the saved size is passed over.
    bool kept_shape = true;
    if (state.layout && unedited(&KeptSettings::layout)) {
        config->layout = *state.layout;
    } else {
        kept_shape = kept_shape && !state.layout;
    }
    if (state.scale && unedited(&KeptSettings::scale)) {
        config->scale = *state.scale;
    } else {
        kept_shape = kept_shape && !state.scale;
    }
    if (state.scaling && unedited(&KeptSettings::scaling)) {
        config->scaling = *state.scaling;
    }
    if (state.fullscreen && unedited(&KeptSettings::fullscreen)) {
        config->fullscreen = *state.fullscreen;
    }
    if (state.size && kept_shape) {
        config->window_size = *state.size;
    }
    // The place does not depend on the window's shape, so it is taken even when the size is not.
    if (state.position) {
        config->has_position = true;
        config->x = state.position->first;
        config->y = state.position->second;
    }
}

std::string window_state_text(const WindowState& state) {
    const auto line = [](const char* name, const std::string& value) {
        return std::string(name) + " = " + value + "\n";
    };
    const KeptSettings configured = state.configured.value_or(KeptSettings{});
    std::string text =
        "# How the window was left; written by glimby-pixel as it ends.\n"
        "[window]\n";
    text += line("layout", layout_name(state.layout.value_or(Layout::Stacked)));
    // Scale 0 means none was set, and parse_scale would refuse it, so the line is left out and
    // reads back as missing.
    if (state.scale.value_or(0) > 0) {
        text += line("scale", std::to_string(*state.scale));
    }
    text += line("scaling", scaling_name(state.scaling.value_or(Scaling::Auto)));
    if (state.size) {
        text += line("width", std::to_string(state.size->w)) + line("height", std::to_string(state.size->h));
    }
    if (state.position) {
        text += line("x", std::to_string(state.position->first)) + line("y", std::to_string(state.position->second));
    }
    text += line("fullscreen", yes_no_name(state.fullscreen.value_or(false)));
    text +=
        "# What the configuration file said of these then: an entry of it that\n"
        "# says otherwise now was edited since, and wins.\n"
        "[configuration]\n";
    text += line("layout", layout_name(configured.layout));
    // Here the missing scale is written out as a word, because parse_window_state needs this entry
    // to reach its count of four.
    text += line("scale", configured.scale > 0 ? std::to_string(configured.scale) : "none");
    text += line("scaling", scaling_name(configured.scaling));
    text += line("fullscreen", yes_no_name(configured.fullscreen));
    return text;
}

bool save_window_state(const std::string& path, const std::string& text, Error* error) {
    return replace_file(path, text, error);
}

}  // namespace host
