#include "host/desktop/window_settings.h"

#include <strings.h>

#include <cstdint>

#include "host/common/files.h"

namespace host {

namespace {

constexpr Layout layouts[] = {Layout::Stacked, Layout::Side, Layout::Large};
constexpr Scaling scalings[] = {Scaling::Whole, Scaling::Fit};

bool same_word(std::string_view text, const char* word) {
    const std::string_view w = word;
    return text.size() == w.size() && strncasecmp(text.data(), word, w.size()) == 0;
}

// "a, b or c"
template <typename Value, size_t count, typename Name>
std::string choices(const Value (&values)[count], Name name) {
    std::string text;
    for (size_t i = 0; i < count; i++) {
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
    if (!parse_decimal(text, largest_scale, &scale) || scale < smallest_scale) {
        return false;
    }
    *out = static_cast<int>(scale);
    return true;
}

bool parse_layout(std::string_view text, Layout* out) { return parse_name(text, layouts, layout_name, out); }

bool parse_scaling(std::string_view text, Scaling* out) { return parse_name(text, scalings, scaling_name, out); }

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

const char* layout_name(Layout layout) {
    switch (layout) {
        case Layout::Side: return "side";
        case Layout::Large: return "large";
        case Layout::Stacked: break;
    }
    return "stacked";
}

const char* scaling_name(Scaling scaling) { return scaling == Scaling::Fit ? "fit" : "whole"; }

const char* yes_no_name(bool value) { return value ? "yes" : "no"; }

std::string scale_choices() {
    return "a whole number from " + std::to_string(smallest_scale) + " to " + std::to_string(largest_scale);
}

std::string layout_choices() { return choices(layouts, layout_name); }

std::string scaling_choices() { return choices(scalings, scaling_name); }

std::string yes_no_choices() { return "yes or no"; }

}  // namespace host
