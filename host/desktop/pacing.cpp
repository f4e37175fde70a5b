/*
 * Decides whether frames follow the display or the game's own clock, with the reason in words, and
 * gives the matching rates as numerator and denominator, so that no rounding enters.
 */
#include "host/desktop/pacing.h"

namespace host {

namespace {

std::string hz(int display_hz) { return "the display's " + std::to_string(display_hz) + " Hz"; }

}  // namespace

PacingChoice choose_pacing(Vsync setting, int display_hz, bool drawing_can_wait) {
    const std::string own_clock = "Frames on the game's own clock (59.83 a second): ";
    if (setting == Vsync::Off) {
        return {false, own_clock + "vsync = off"};
    }
    if (!drawing_can_wait) {
        return {false, own_clock + "drawing on the processor cannot wait for the display"};
    }
    // Without the display's rate nothing would bound the pace should the
    // driver not wait after all.
    if (display_hz <= 0) {
        return {false, own_clock + "the display's refresh rate is not known"};
    }
    // Stands after the checks that even vsync = on cannot override, and before the 1% test, which
    // it skips.
    if (setting == Vsync::On) {
        return {true, "Vsync, one frame per refresh of " + hz(display_hz) + ": vsync = on"};
    }
    if (!near_handheld_rate(display_hz)) {
        return {false, own_clock + hz(display_hz) + " is not within 1% of it"};
    }
    return {true, "Vsync, one frame per refresh: " + hz(display_hz) + " is within 1% of the game's 59.83"};
}

// Half a percent above the display's rate: 60 Hz gives 60300 / 1000, or 60.3 frames a second.
FrameRate vsync_rate(int display_hz) { return {static_cast<uint64_t>(display_hz) * 1005, 1000}; }

FrameRate fast_rate(int rate) {
    return {display_rate_numerator * static_cast<uint64_t>(rate), display_rate_denominator};
}

// The percent goes into the fraction itself: 50 doubles the time between frames.
FrameRate slow_rate(int percent) {
    return {display_rate_numerator * static_cast<uint64_t>(percent), display_rate_denominator * 100};
}

}  // namespace host
