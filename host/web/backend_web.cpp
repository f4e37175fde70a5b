// The web page: both screens in one frame (the top screen above the bottom
// one, centred), which the page lays out and scales as it likes; the page's
// keyboard, pointer and gamepads as the buttons and the stylus. Frames run
// in the browser's animation frames, when they are due, or when a test asks
// for them.
#include "host/web/backend_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/progress.h"
#include "host/common/input/actions.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/input/key_latch.h"
#include "host/common/input/pad_map.h"
#include "host/common/input/pad_pointer.h"
#include "host/common/input/pause.h"
#include "host/common/input/question.h"
#include "host/common/input/stylus.h"
#include "host/common/output/picture.h"
#include "host/common/run/frame_pacer.h"
#include "host/web/page_actions.h"
#include "platform/port.h"
#include "platform/screens.h"

namespace host {

namespace {

using namespace platform;

// The frame: the top screen at (0, 0), the bottom one below it, centred.
constexpr int frame_width = top_width;
constexpr int frame_height = top_height + bottom_height;
constexpr int bottom_left = (top_width - bottom_width) / 2;
constexpr int bottom_top = top_height;

// Running fast, the frames of one refresh take no longer than this, so the
// page stays responsive.
constexpr double fast_slice_ms = 12.0;

// A display near the handheld's rate (frame_pacer.h) shows one frame per
// refresh, so that the refresh times' jitter never shows two frames or
// none. The rate is the median of the last refresh intervals.
constexpr int rate_intervals = 31;

// Keys by the browser's name for them, as the key table has them. A key's
// source in the latch is its entry and which of its names it is; a touch
// button's comes after every key's.
constexpr int browser_names = sizeof handheld_keys[0].browser_keys / sizeof handheld_keys[0].browser_keys[0];
constexpr int first_touch_source = static_cast<int>(sizeof handheld_keys / sizeof handheld_keys[0]) * browser_names;
constexpr Rect bottom_on_frame = {bottom_left, bottom_top, bottom_width, bottom_height};
// The pad pointer's moves by key, as the right stick moves it (pad_pointer.h).
struct PointerMove {
    Action action;
    int x, y;
};
constexpr PointerMove pointer_moves[] = {{Action::PointerLeft, -1, 0},
                                         {Action::PointerRight, 1, 0},
                                         {Action::PointerUp, 0, -1},
                                         {Action::PointerDown, 0, 1}};

// The Gamepad API's standard mapping: its button indices by position on the
// pad. The triggers (6 and 7) are analog and read as axes.
struct PadIndex {
    int index;
    PadButton button;
};
constexpr PadIndex standard_buttons[] = {
    {0, PadButton::South},        {1, PadButton::East},          {2, PadButton::West},    {3, PadButton::North},
    {4, PadButton::LeftShoulder}, {5, PadButton::RightShoulder}, {8, PadButton::Back},    {9, PadButton::Start},
    {10, PadButton::LeftStick},   {11, PadButton::RightStick},   {12, PadButton::DpadUp}, {13, PadButton::DpadDown},
    {14, PadButton::DpadLeft},    {15, PadButton::DpadRight},    {16, PadButton::Guide},
};
constexpr int max_pads = 4;

// One gamepad's last reading: the standard buttons as bits by index, the
// axes on SDL's scale.
struct PadReading {
    uint32_t buttons;
    PadAxes axes;
};

// The display's refresh rate, from the intervals between refreshes.
class RefreshRate {
public:
    void refreshed(double time_ms) {
        if (last_ms_ >= 0 && time_ms > last_ms_) {
            intervals_[next_] = time_ms - last_ms_;
            next_ = (next_ + 1) % rate_intervals;
            count_ = std::min(count_ + 1, rate_intervals);
        }
        last_ms_ = time_ms;
    }
    // After a hold the next interval is no refresh interval.
    void held() { last_ms_ = -1; }
    // Whether enough refreshes were seen and their rate is the handheld's.
    bool is_handhelds() const {
        if (count_ < rate_intervals) {
            return false;
        }
        double sorted[rate_intervals];
        std::copy(intervals_, intervals_ + rate_intervals, sorted);
        std::nth_element(sorted, sorted + rate_intervals / 2, sorted + rate_intervals);
        return near_handheld_rate(1000.0 / sorted[rate_intervals / 2]);
    }

private:
    double intervals_[rate_intervals] = {};
    int next_ = 0;
    int count_ = 0;
    double last_ms_ = -1;
};

struct Page {
    WebPace pace = WebPace::Display;
    // For tests: the game's clock stands at held_date_ms, or with
    // date_ticks starts there and goes on by a frame's time (1000 / 60 ms,
    // as a replay's default clock) with each frame: either way a run played
    // stepped is the same every time, and a ticking one has a live clock.
    bool date_held = false;
    bool date_ticks = false;
    uint64_t held_date_ms = 0;
    uint64_t held_frames = 0;
    RefreshRate rate;
    uint8_t rgba[frame_width * frame_height * 4];
    FramePacer pacer;
    bool due_known = false;  // the next frame's due time has been taken
    double due_ms = 0;
    Pause pause;
    // START's question, on the page's clock: the refreshes' time, or a
    // frame's time per step asked for, held or not, so that a stepped test
    // times the answer by steps.
    Question question;
    std::string question_text;
    int64_t clock_ns = 0;
    double last_refresh_ms = -1;
    bool held = false;        // hidden or paused at the last refresh
    KeyLatch keyboard;        // keys by their entry in the key table
    KeyLatch top_tap;         // a finger or the mouse on the top screen: A
    bool quit_asked = false;  // the player confirmed START: the next frame reads it
    Stylus pointer;
    PadPointer pad_pointer;
    bool arrows_held[4] = {};  // pointer_moves held while the pad pointer is on
    bool touch_held = false;
    int pointer_shown[4] = {-1};  // on, x, y, touching, as last handed to the page
    PadReading pads[max_pads];
    uint64_t console_shown = 0;  // the console's version last handed to the page
    // Running fast, only the last frame of a refresh can be seen: the frames
    // presented meanwhile are kept here, and the last one shown at its end.
    bool in_fast_slice = false;
    const uint8_t* unshown_top = nullptr;
    const uint8_t* unshown_bottom = nullptr;
};

Page page;

// The JavaScript in EM_JS is no C++ to clang-format.
// clang-format off
EM_JS(void, page_show, (const uint8_t* rgba, int width, int height), {
    Module.page.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});
EM_JS(void, page_console_text, (const char* text, int rows, int columns), {
    const lines = [];
    for (let row = 0; row < rows; row++) {
        lines.push(UTF8ToString(text + row * columns, columns).trim());
    }
    Module.page.consoleText(lines.join('\n'));
});
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, page_paused, (int paused), { Module.page.paused(paused !== 0); });
EM_JS(double, page_date_ms, (), { return Date.now(); });
EM_JS(void, page_game_ended, (), { Module.page.ended(); });
EM_JS(void, page_pointer, (int on, int x, int y, int touching), {
    Module.page.pointer({on: on !== 0, x, y, touching: touching !== 0});
});
EM_JS(void, page_question, (const char* text), { Module.page.question(UTF8ToString(text)); });
// clang-format on

void release_pointer_keys() {
    for (bool& held : page.arrows_held) {
        held = false;
    }
    page.touch_held = false;
    page.pad_pointer.lift();
}

void release_everything() {
    page.keyboard.release_all();
    page.top_tap.release_all();
    page.pointer.lift();
    release_pointer_keys();
}

// The pad pointer as the page draws it, handed over when it changed.
void show_pointer() {
    uint16_t x = 0, y = 0;
    const bool touching = page.pad_pointer.read(&x, &y);
    const int now[4] = {page.pad_pointer.on() ? 1 : 0, x, y, touching ? 1 : 0};
    if (!std::equal(now, now + 4, page.pointer_shown)) {
        std::copy(now, now + 4, page.pointer_shown);
        page_pointer(now[0], now[1], now[2], now[3]);
    }
}

void toggle_pad_pointer() {
    release_pointer_keys();
    page.pad_pointer.toggle();
    show_pointer();
}

// Going on puts START's question away.
void toggle_pause() {
    page.pause.toggle();
    if (!page.pause.paused()) {
        page.question.dismiss();
    }
}

void show_now(const uint8_t* top, const uint8_t* bottom_rgb) {
    constexpr size_t stride = static_cast<size_t>(frame_width) * 4;
    top_to_rows(top, page.rgba, 4, stride);
    rgb_to_rgba(bottom_rgb, bottom_width, bottom_height,
                page.rgba + static_cast<size_t>(bottom_top) * stride + static_cast<size_t>(bottom_left) * 4, stride);
    page_show(page.rgba, frame_width, frame_height);
    if (console_version() != page.console_shown) {
        page.console_shown = console_version();
        page_console_text(console_text(), console_rows, console_columns);
    }
}

void show(const uint8_t* top, const uint8_t* bottom_rgb) {
    if (page.in_fast_slice) {
        page.unshown_top = top;
        page.unshown_bottom = bottom_rgb;
        return;
    }
    show_now(top, bottom_rgb);
}

// The last frame of a fast refresh: its top buffer stays as it is until
// the frame after the next one, its bottom image until the next one.
void end_fast_slice() {
    page.in_fast_slice = false;
    if (page.unshown_top != nullptr) {
        show_now(page.unshown_top, page.unshown_bottom);
        page.unshown_top = page.unshown_bottom = nullptr;
    }
}

// A hidden page holds the game as the HOME menu does, and so does the pause:
// no frame runs and no input reaches the game until it goes on, and the
// frame count starts afresh.
bool held_now() {
    if (page_hidden()) {
        return true;
    }
    if (page.pause.paused() && !page.held) {
        page_paused(1);
    }
    return !page.pause.frame_may_run();
}

// The pads' keys, their axes as the pad pointer leaves them to the game.
uint32_t pad_keys() {
    std::vector<PadAxes> axes;
    for (const PadReading& pad : page.pads) {
        axes.push_back(pad.axes);
    }
    PadPointer::Keys held;
    for (size_t i = 0; i < std::size(pointer_moves); i++) {
        if (page.arrows_held[i]) {
            held.x += pointer_moves[i].x;
            held.y += pointer_moves[i].y;
        }
    }
    held.touch = page.touch_held;
    axes = page.pad_pointer.step(std::move(axes), held);
    show_pointer();
    uint32_t keys = 0;
    for (int i = 0; i < max_pads; i++) {
        for (const PadIndex& entry : standard_buttons) {
            if (page.pads[i].buttons & (1u << entry.index)) {
                keys |= key_for_pad_button(entry.button);
            }
        }
        keys |= keys_for_axes(axes[static_cast<size_t>(i)]);
    }
    return keys;
}

// START from the player reaches the game only once it answered the
// question (page_start); from a replay it passes at once.
void read_input(HeldInput* out) {
    out->keys = (page.keyboard.read() | pad_keys() | page.top_tap.read()) & ~KEY_START;
    if (page.quit_asked) {
        out->keys |= KEY_START;
        page.quit_asked = false;
    }
    out->touched = page.pointer.read(&out->px, &out->py) || page.pad_pointer.read(&out->px, &out->py);
}

uint64_t date_ms() {
    if (!page.date_held) {
        return static_cast<uint64_t>(page_date_ms());
    }
    return page.date_ticks ? page.held_date_ms + page.held_frames++ * 1000 / 60 : page.held_date_ms;
}

const Backend live_backend = {show, read_input, date_ms};
// A replay brings its own input and clock, and the run ends with it.
const Backend replay_backend = {show, nullptr, date_ms};

}  // namespace

const Backend* open_page(WebPace pace, bool live_input, const uint64_t* held_date_ms, bool date_ticks) {
    page.pace = pace;
    page.date_held = held_date_ms != nullptr;
    page.held_date_ms = held_date_ms != nullptr ? *held_date_ms : 0;
    page.held_frames = 0;
    page.date_ticks = date_ticks;
    page.pacer.restart();
    page.due_known = false;
    page.held = false;
    release_everything();
    // The frame beside the bottom screen stays black.
    for (size_t i = 0; i < sizeof page.rgba; i += 4) {
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 0;
        page.rgba[i + 3] = 255;
    }
    return live_input ? &live_backend : &replay_backend;
}

namespace {

// Whether frames may run now; the page is told when the game is held and
// when it goes on, and a frame after a hold reads no input from before it.
bool may_run() {
    if (held_now()) {
        if (!page.held) {
            page.held = true;
            page.rate.held();
            release_everything();
        }
        return false;
    }
    if (page.held) {
        page.held = false;
        page_paused(0);
        release_everything();
        page.pacer.restart();
        page.due_known = false;
    }
    return true;
}

// The page's clock went on by `elapsed_ns`. A question whose time is up
// goes, and the game stays paused, as the window holds it.
void clock_passed(int64_t elapsed_ns) {
    page.clock_ns += elapsed_ns;
    if (page.question.expired(page.clock_ns)) {
        page.question.dismiss();
        page_question("");
    }
}

}  // namespace

int page_refresh(Run* run, double refresh_ms) {
    if (page.last_refresh_ms >= 0 && refresh_ms > page.last_refresh_ms) {
        clock_passed(std::llround((refresh_ms - page.last_refresh_ms) * 1e6));
    }
    page.last_refresh_ms = refresh_ms;
    if (!may_run()) {
        return 0;
    }
    if (page.pace == WebPace::Fast) {
        int frames = 0;
        page.in_fast_slice = true;
        do {
            if (!run->frame()) {
                end_fast_slice();
                return -1;
            }
            frames++;
        } while (emscripten_get_now() - refresh_ms < fast_slice_ms);
        end_fast_slice();
        return frames;
    }
    page.rate.refreshed(refresh_ms);
    if (!page.rate.is_handhelds()) {
        if (!page.due_known) {
            page.due_ms = static_cast<double>(page.pacer.next_due(std::llround(refresh_ms * 1e6))) / 1e6;
            page.due_known = true;
        }
        // The first refresh no more than half a frame before the frame is due.
        if (page.due_ms - static_cast<double>(frame_offset_ns(1)) / 2e6 > refresh_ms) {
            return 0;
        }
        page.due_known = false;
    }
    return run->frame() ? 1 : -1;
}

int page_steps(Run* run, int count) {
    clock_passed(frame_offset_ns(static_cast<uint64_t>(std::max(count, 0))));
    int frames = 0;
    while (frames < count && may_run()) {
        if (!run->frame()) {
            return -1;
        }
        frames++;
    }
    return frames;
}

void close_page() { page_game_ended(); }

void page_toggle_pause() { toggle_pause(); }

bool page_paused() { return page.pause.paused(); }

void page_quit() {
    page.quit_asked = true;
    page_question("");
    if (page.pause.paused()) {
        toggle_pause();
    }
}

void page_start(const std::string& name) {
    if (page.question.press(Leaving::Quit, name, page.clock_ns)) {
        page_quit();
        return;
    }
    if (!page.pause.paused()) {
        toggle_pause();
    }
    page_question(page.question.text().c_str());
}

bool page_handheld_key(const std::string& name, bool down) {
    int i = 0;
    for (const HandheldKey& key : handheld_keys) {
        for (int j = 0; j < browser_names && key.browser_keys[j] != nullptr; j++) {
            if (name != key.browser_keys[j]) {
                continue;
            }
            const int source = i * browser_names + j;
            if (down) {
                page.keyboard.press(source, key.bit);
            } else {
                page.keyboard.release(source);
            }
            return true;
        }
        i++;
    }
    return false;
}

void page_touch_button(Action key, bool down) {
    const int source = first_touch_source + static_cast<int>(key);
    if (down) {
        page.keyboard.press(source, handheld_keys[static_cast<int>(key)].bit);
    } else {
        page.keyboard.release(source);
    }
}

bool page_pointer_on() { return page.pad_pointer.on(); }

void page_toggle_pointer() { toggle_pad_pointer(); }

void page_pointer_key(Action move, bool down) {
    if (move == Action::PointerTouch) {
        page.touch_held = down;
    }
    for (size_t i = 0; i < std::size(pointer_moves); i++) {
        if (pointer_moves[i].action == move) {
            page.arrows_held[i] = down;
        }
    }
}

}  // namespace host

// --- called by the page's event handlers (host/web/page/) ---

extern "C" {

// Whether the game is paused now (the page shows it from the next refresh).
EMSCRIPTEN_KEEPALIVE int glimby_paused() { return host::page.pause.paused() ? 1 : 0; }

// A finger or the mouse down (1) or up (0) on the top screen: A.
EMSCRIPTEN_KEEPALIVE void glimby_top_tap(int down) {
    if (down) {
        host::page.top_tap.press(0, platform::KEY_A);
    } else {
        host::page.top_tap.release(0);
    }
}

// Pointer positions in frame pixels.
EMSCRIPTEN_KEEPALIVE void glimby_pointer_down(double x, double y) {
    host::page.pointer.press(host::bottom_on_frame, x, y);
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_move(double x, double y) {
    host::page.pointer.move(host::bottom_on_frame, x, y);
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_up() { host::page.pointer.release(); }

// A reading of gamepad `index` (0 to 3) with the standard mapping, at every
// display refresh: its buttons as bits by their index, sticks and triggers
// scaled to SDL's range; all zero for no pad there. A button newly pressed
// does its action, or asks before START reaches the game.
EMSCRIPTEN_KEEPALIVE void glimby_gamepad(int index, int buttons, int left_x, int left_y, int right_x, int right_y,
                                         int trigger_left, int trigger_right) {
    if (index < 0 || index >= host::max_pads) {
        return;
    }
    host::PadReading& pad = host::page.pads[index];
    const uint32_t now = static_cast<uint32_t>(buttons);
    const uint32_t pressed = now & ~pad.buttons;
    pad.buttons = now;
    pad.axes = {left_x, left_y, right_x, right_y, trigger_left, trigger_right};
    for (const host::PadIndex& entry : host::standard_buttons) {
        if ((pressed & (1u << entry.index)) != 0) {
            host::page_pad_button(entry.button);
        }
    }
}

// Whether a flight is on (the page reloads for a new build only between
// flights).
EMSCRIPTEN_KEEPALIVE int glimby_in_flight() { return game::progress().in_flight ? 1 : 0; }

// The page lost the focus: every key and the stylus are up at once.
EMSCRIPTEN_KEEPALIVE void glimby_release_all() { host::release_everything(); }

}  // extern "C"
