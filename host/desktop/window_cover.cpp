/*
 * Works out what lies over the screens from the window's state, leaving that state unchanged and
 * drawing nothing. Each answer is made afresh at the call; the only thing kept here is the clock
 * pointer, by which a question is judged still open. window_dimmed and centre_lines test the same
 * four conditions, so a new reason to hold the game belongs in both, and in centre_is_box too if
 * it is a page.
 */
#include "host/desktop/window_cover.h"

#include "host/common/run/frame_pacer.h"
#include "host/desktop/controls_page.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/screenshot.h"

namespace host {

namespace {

// One clock for the whole process: window_input.cpp times the idle cursor by it as well.
int64_t (*clock_ns)() = monotonic_ns;

}  // namespace

int64_t window_clock_ns() { return clock_ns(); }

void set_actions_clock(int64_t (*now_ns)()) { clock_ns = now_ns; }

bool window_dimmed(const Window& w) {
    const Controls& c = w.controls;
    return c.help_shown || w.page.showing || c.pause.paused() || c.question.asking(window_clock_ns());
}

bool centre_is_box(const Window& w) { return !w.page.showing && !w.controls.help_shown; }

std::vector<std::string> help_text(const Window& w, int columns) {
    const Controls& c = w.controls;
    return help_lines(c.bindings, c.save_dir, screenshot_directory(c.named_pictures), w.loop.pacing.reason, columns);
}

std::vector<std::string> centre_lines(const Window& w, int columns, int rows) {
    const Controls& c = w.controls;
    // The order decides what shows when several hold at once: with the help open over a paused
    // game, the help's lines come back and not the pause notice.
    if (w.page.showing) {
        return controls_page_lines(w.page, columns, rows);
    }
    if (c.help_shown) {
        const std::vector<std::string> help = help_text(w, columns);
        const std::string controls_key = key_names(c.bindings, Action::Controls);
        const auto fitted = [columns](const std::string& line) { return line.substr(0, columns); };
        return text_page(help, rows, c.help_page, fitted("Any key: more; " + controls_key + ": controls"),
                         fitted("Any key closes the help; " + controls_key + ": controls"));
    }
    if (c.question.asking(window_clock_ns())) {
        return question_lines(c.question.text(), columns);
    }
    if (c.pause.paused()) {
        return pause_lines(c.bindings, columns);
    }
    return {};
}

std::vector<std::string> watcher_lines(const Window& w) {
    std::vector<std::string> lines = w.watcher != nullptr ? w.watcher->lines() : std::vector<std::string>{};
    if (w.practice.on) lines.emplace_back("practice: scores are not kept");
    return lines;
}

// The result says whether the pointer is on, touching whether it presses now, so a pointer that
// only hovers gives true with touching false.
bool pad_pointer_at(const Window& w, uint16_t* px, uint16_t* py, bool* touching) {
    *touching = w.live.pointer.read(px, py);
    return w.live.pointer.on();
}

}  // namespace host
