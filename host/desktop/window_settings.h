// The window's settings as text: one parser for each kind of value, shared
// by the command line, the configuration file and the window's state, and
// the words that say what each kind takes. Names are read in any case.
#pragma once

#include <string>
#include <string_view>

#include "host/desktop/window_config.h"

namespace host {

// Screen pixels to window pixels.
constexpr int smallest_scale = 1;
constexpr int largest_scale = 16;

bool parse_scale(std::string_view text, int* out);
bool parse_layout(std::string_view text, Layout* out);
bool parse_scaling(std::string_view text, Scaling* out);
bool parse_vsync(std::string_view text, Vsync* out);
// 2 to 10, or unlimited (unlimited_rate).
bool parse_fast_forward_rate(std::string_view text, int* out);
// A fraction of the normal pace from 0.1 to 0.9 with one or two decimals,
// in hundredths.
bool parse_slow_motion_rate(std::string_view text, int* percent);
// yes, true, on or 1; no, false, off or 0.
bool parse_yes_no(std::string_view text, bool* out);

// As the options, the files and the help name them.
const char* layout_name(Layout layout);
const char* scaling_name(Scaling scaling);
const char* vsync_name(Vsync vsync);
std::string fast_forward_rate_name(int rate);
std::string slow_motion_rate_name(int percent);
// The scaling hotkey goes through them in this order.
Scaling next_scaling(Scaling scaling);
const char* yes_no_name(bool value);

// What a value may be, for messages and comments: "a whole number from 1
// to 16", "stacked, side or large", "auto, whole or fit", "yes or no"...
std::string scale_choices();
std::string layout_choices();
std::string scaling_choices();
std::string vsync_choices();
std::string fast_forward_rate_choices();
std::string slow_motion_rate_choices();
std::string yes_no_choices();

}  // namespace host
