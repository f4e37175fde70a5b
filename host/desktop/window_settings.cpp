/*
 * Turns setting values from text into numbers and enumerators and back, and builds the phrases
 * that say what a value may be. The named kinds share one path: a parser and its choices function
 * hand the same table and naming function to parse_name and choices, so the words listed are the
 * words read. A parser that refuses its text returns false and leaves the output as it was.
 * Nothing is kept between calls.
 */
#include "host/desktop/window_settings.h"

#include <strings.h>

#include <cstdint>

#include "host/common/files/files.h"

namespace host {

namespace {

// The order of each table is the order its words are listed in. A value left out of its table
// could still be named but no longer parsed.
constexpr Layout layouts[] = {Layout::Stacked, Layout::Side, Layout::Large};
constexpr Scaling scalings[] = {Scaling::Auto, Scaling::Whole, Scaling::Fit};
constexpr Vsync vsyncs[] = {Vsync::Auto, Vsync::On, Vsync::Off};
// Both ends are allowed. Slow motion counts in hundredths, so 10 stands for 0.1.
constexpr int slowest_fast_forward = 2, fastest_fast_forward = 10;
constexpr int slowest_slow_motion = 10, fastest_slow_motion = 90;

// The sizes are compared first, so a mere beginning such as "fi" does not match "fit", and
// strncasecmp is bounded because a string_view need not end in a zero byte.
bool same_word(std::string_view text, const char* word) {
    const std::string_view w = word;
    return text.size() == w.size() && strncasecmp(text.data(), word, w.size()) == 0;
}

// "a, b or c"
template <typename Value, size_t count, typename Name>
std::string choices(const Value (&values)[count], Name name) {
    std::string text;
    for (size_t i = 0; i < count; i++) {
        // Three values get "", ", " and " or " before them, as in "auto, whole or fit".
        text += (i == 0 ? "" : i + 1 == count ? " or " : ", ");
        text += name(values[i]);
    }
    return text;
}

template <typename Value, size_t count, typename Name>
bool parse_name(std::string_view text, const Value (&values)[count], Name name, Value* out) {
    for (const Value value : values) {
        if (same_word(text, name(value))) {
            *out = value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool parse_scale(std::string_view text, int* out) {
    uint64_t scale = 0;
    // parse_decimal is given only the upper limit, so the lower one is checked here and 0 is
    // refused.
    if (!parse_decimal(text, largest_scale, &scale) || scale < smallest_scale) {
        return false;
    }
    *out = static_cast<int>(scale);
    return true;
}

bool parse_layout(std::string_view text, Layout* out) { return parse_name(text, layouts, layout_name, out); }

bool parse_scaling(std::string_view text, Scaling* out) { return parse_name(text, scalings, scaling_name, out); }

bool parse_vsync(std::string_view text, Vsync* out) { return parse_name(text, vsyncs, vsync_name, out); }

bool parse_fast_forward_rate(std::string_view text, int* out) {
    uint64_t rate = 0;
    if (same_word(text, "unlimited")) {
        *out = unlimited_rate;
        return true;
    }
    if (!parse_decimal(text, fastest_fast_forward, &rate) || rate < slowest_fast_forward) {
        return false;
    }
    *out = static_cast<int>(rate);
    return true;
}

bool parse_slow_motion_rate(std::string_view text, int* percent) {
    uint64_t digits = 0;
    // The length is tested before substr(2), which therefore always has one or two characters to
    // hand on.
    if (text.size() < 3 || text.size() > 4 || text.substr(0, 2) != "0." ||
        !parse_decimal(text.substr(2), 99, &digits)) {
        return false;
    }
    // A single decimal is tenths: "0.5" reads 5 and becomes 50, while "0.25" stays 25. "0.05"
    // becomes 5 and fails the range check below.
    const int hundredths = static_cast<int>(text.size() == 3 ? digits * 10 : digits);
    if (hundredths < slowest_slow_motion || hundredths > fastest_slow_motion) {
        return false;
    }
    *percent = hundredths;
    return true;
}

bool parse_yes_no(std::string_view text, bool* out) {
    for (const char* yes : {"yes", "true", "on", "1"}) {
        if (same_word(text, yes)) {
            *out = true;
            return true;
        }
    }
    for (const char* no : {"no", "false", "off", "0"}) {
        if (same_word(text, no)) {
            *out = false;
            return true;
        }
    }
    return false;
}

// Stacked leaves the switch for the last return, so there is a word whatever the value.
const char* layout_name(Layout layout) {
    switch (layout) {
        case Layout::Side: return "side";
        case Layout::Large: return "large";
        case Layout::Stacked: break;
    }
    return "stacked";
}

const char* scaling_name(Scaling scaling) {
    switch (scaling) {
        case Scaling::Whole: return "whole";
        case Scaling::Fit: return "fit";
        case Scaling::Auto: break;
    }
    return "auto";
}

const char* vsync_name(Vsync vsync) {
    switch (vsync) {
        case Vsync::On: return "on";
        case Vsync::Off: return "off";
        case Vsync::Auto: break;
    }
    return "auto";
}

std::string fast_forward_rate_name(int rate) { return rate == unlimited_rate ? "unlimited" : std::to_string(rate); }

std::string slow_motion_rate_name(int percent) {
    const std::string digits = std::to_string(percent);
    // The shortest form that parse_slow_motion_rate reads back: 50 gives "0.5" and 25 gives
    // "0.25". The added zero keeps 5 from reading as a half.
    return "0." + (percent % 10 == 0 ? digits.substr(0, 1) : (percent < 10 ? "0" : "") + digits);
}

Scaling next_scaling(Scaling scaling) {
    switch (scaling) {
        case Scaling::Auto: return Scaling::Whole;
        case Scaling::Whole: return Scaling::Fit;
        case Scaling::Fit: break;
    }
    return Scaling::Auto;
}

const char* yes_no_name(bool value) { return value ? "yes" : "no"; }

std::string scale_choices() {
    return "a whole number from " + std::to_string(smallest_scale) + " to " + std::to_string(largest_scale);
}

std::string layout_choices() { return choices(layouts, layout_name); }

std::string scaling_choices() { return choices(scalings, scaling_name); }

std::string vsync_choices() { return choices(vsyncs, vsync_name); }

std::string fast_forward_rate_choices() {
    return "a whole number from " + std::to_string(slowest_fast_forward) + " to " +
           std::to_string(fastest_fast_forward) + ", or unlimited";
}

std::string slow_motion_rate_choices() {
    return "a fraction from " + slow_motion_rate_name(slowest_slow_motion) + " to " +
           slow_motion_rate_name(fastest_slow_motion);
}

std::string yes_no_choices() { return "yes or no"; }

}  // namespace host
