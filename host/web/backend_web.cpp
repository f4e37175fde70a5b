// The web page: both screens in one frame (the top screen above the bottom
// one, centred), which the page lays out and scales as it likes; the page's
// keyboard, pointer and gamepads as the buttons and the stylus. The game's
// loop blocks in wait_vblank; there the wait hands control back to the
// browser (Asyncify) until the display refresh at which the next frame is
// due, so every frame is drawn in the browser's animation frame.
#include "host/web/backend_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/common/frame_pacer.h"
#include "host/common/key_latch.h"
#include "host/common/pad_map.h"
#include "host/common/pause.h"
#include "host/common/picture.h"
#include "host/common/stylus.h"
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

// Running fast, the page still gets its turn this often.
constexpr double fast_yield_ms = 25.0;

// Keys by the browser's name for them (KeyboardEvent.key, letters in lower
// case), the same keys as on the desktop. START is on Enter, off Escape,
// which also leaves fullscreen and so must never end a game.
struct KeyEntry {
    const char* name;
    uint32_t key;
};
constexpr KeyEntry key_table[] = {
    {"a", KEY_A},
    {" ", KEY_A},
    {"b", KEY_B},
    {"x", KEY_X},
    {"y", KEY_Y},
    {"l", KEY_L},
    {"r", KEY_R},
    {"q", KEY_ZL},
    {"e", KEY_ZR},
    {"ArrowUp", KEY_DUP},
    {"ArrowDown", KEY_DDOWN},
    {"ArrowLeft", KEY_DLEFT},
    {"ArrowRight", KEY_DRIGHT},
    {"Enter", KEY_START},
    {"Backspace", KEY_SELECT},
};
constexpr int key_count = sizeof key_table / sizeof key_table[0];
// The pause keys, as in the desktop window.
constexpr const char* pause_keys[] = {"Escape", "p"};
constexpr Rect bottom_on_frame = {bottom_left, bottom_top, bottom_width, bottom_height};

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
constexpr int guide_index = 16;
constexpr int max_pads = 4;

// One gamepad's last reading: the standard buttons as bits by index, the
// axes on SDL's scale.
struct PadReading {
    uint32_t buttons;
    PadAxes axes;
};

struct Page {
    WebPace pace = WebPace::Display;
    uint8_t rgba[frame_width * frame_height * 4];
    FramePacer pacer;
    Pause pause;
    double last_yield_ms = 0;
    KeyLatch keyboard;  // keys by their entry in key_table
    Stylus pointer;
    PadReading pads[max_pads];
    uint64_t console_shown = 0;  // the console's version last handed to the page
    char key_name[32];
};

Page page;

// The bodies are JavaScript, whose => and === clang-format would split.
// clang-format off
EM_JS(void, page_show, (const uint8_t* rgba, int width, int height),
      { Module.page.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height); });
EM_JS(void, page_console_text, (const char* text, int rows, int columns), {
    const lines = [];
    for (let row = 0; row < rows; row++) {
        lines.push(UTF8ToString(text + row * columns, columns).trim());
    }
    Module.page.consoleText(lines.filter(line => line.length > 0).join('\n'));
});
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });
EM_ASYNC_JS(void, page_until_visible, (), {
    await new Promise(resolve => {
        const check = () => {
            if (!document.hidden) {
                document.removeEventListener('visibilitychange', check);
                resolve();
            }
        };
        document.addEventListener('visibilitychange', check);
        check();
    });
});
// Resolves at the display refresh that shows a frame due at due_ms: the
// first whose time is no more than `early_ms` before it, at once when the
// current refresh already is.
EM_ASYNC_JS(void, page_until_refresh, (double due_ms, double early_ms),
            { await Module.page.refresh(due_ms, early_ms); });
EM_JS(void, page_paused, (int paused), { Module.page.paused(paused !== 0); });
EM_JS(void, page_wake, (), { Module.page.wake(); });
EM_ASYNC_JS(void, page_until_woken, (), { await Module.page.woken(); });
EM_JS(double, page_date_ms, (), { return Date.now(); });
EM_JS(void, page_game_ended, (), { Module.page.ended(); });
// clang-format on

void release_everything() {
    page.keyboard.release_all();
    page.pointer.lift();
}

void toggle_pause() {
    page.pause.toggle();
    page_wake();
}

void show(const uint8_t* top, const uint8_t* bottom_rgb) {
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

// A hidden page holds the game as the HOME menu does, and so does the pause:
// no frame runs and no input reaches the game until it goes on, and the
// frame count starts afresh.
bool running() {
    if (page_hidden()) {
        release_everything();
        page_until_visible();
        page.pacer.restart();
    }
    if (!page.pause.frame_may_run()) {
        release_everything();
        page_paused(1);
        do {
            page_until_woken();
        } while (!page.pause.frame_may_run());
        page_paused(0);
        release_everything();
        page.pacer.restart();
    }
    return true;
}

void wait_frame() {
    const double now = emscripten_get_now();
    if (page.pace == WebPace::Fast) {
        if (now - page.last_yield_ms >= fast_yield_ms) {
            emscripten_sleep(0);
            page.last_yield_ms = emscripten_get_now();
        }
        return;
    }
    const int64_t due_ns = page.pacer.next_due(std::llround(now * 1e6));
    // A frame goes to the refresh nearest the time it is due, so a display
    // a little faster than the game shows one new frame per refresh and
    // now and then none, never two.
    page_until_refresh(static_cast<double>(due_ns) / 1e6, static_cast<double>(frame_offset_ns(1)) / 2e6);
}

uint32_t pad_keys() {
    uint32_t keys = 0;
    for (const PadReading& pad : page.pads) {
        for (const PadIndex& entry : standard_buttons) {
            if (pad.buttons & (1u << entry.index)) {
                keys |= key_for_pad_button(entry.button);
            }
        }
        keys |= keys_for_axes(pad.axes);
    }
    return keys;
}

void read_input(HeldInput* out) {
    out->keys = page.keyboard.read() | pad_keys();
    out->touched = page.pointer.read(&out->px, &out->py);
}

uint64_t date_ms() { return static_cast<uint64_t>(page_date_ms()); }

const Backend live_backend = {show, running, wait_frame, read_input, date_ms};
// A replay brings its own input and clock, and the run ends with it.
const Backend replay_backend = {show, running, wait_frame, nullptr, date_ms};

}  // namespace

const Backend* open_page(WebPace pace, bool live_input) {
    page.pace = pace;
    page.pacer.restart();
    page.last_yield_ms = emscripten_get_now();
    release_everything();
    // The frame beside the bottom screen stays black.
    for (size_t i = 0; i < sizeof page.rgba; i += 4) {
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 0;
        page.rgba[i + 3] = 255;
    }
    return live_input ? &live_backend : &replay_backend;
}

void close_page() { page_game_ended(); }

}  // namespace host

// --- called by the page's event handlers (page.js) ---

extern "C" {

// Where the page writes a key's name before glimby_key.
EMSCRIPTEN_KEEPALIVE char* glimby_key_name() { return host::page.key_name; }

// A key went down or up (the page leaves out repeats); 1 when it is one of
// the game's keys or a pause key, so the page keeps the browser from acting
// on it.
EMSCRIPTEN_KEEPALIVE int glimby_key(int down) {
    using host::page;
    page.key_name[sizeof page.key_name - 1] = '\0';
    for (const char* name : host::pause_keys) {
        if (std::strcmp(name, page.key_name) == 0) {
            if (down) {
                host::toggle_pause();
            }
            return 1;
        }
    }
    for (int i = 0; i < host::key_count; i++) {
        if (std::strcmp(host::key_table[i].name, page.key_name) != 0) {
            continue;
        }
        if (down) {
            page.keyboard.press(i, host::key_table[i].key);
        } else {
            page.keyboard.release(i);
        }
        return 1;
    }
    return 0;
}

// The page's pause button.
EMSCRIPTEN_KEEPALIVE void glimby_pause_toggle() { host::toggle_pause(); }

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
// scaled to SDL's range; all zero for no pad there. Guide, the pad's HOME
// button, is the pause key.
EMSCRIPTEN_KEEPALIVE void glimby_gamepad(int index, int buttons, int left_x, int left_y, int right_x, int right_y,
                                         int trigger_left, int trigger_right) {
    if (index < 0 || index >= host::max_pads) {
        return;
    }
    host::PadReading& pad = host::page.pads[index];
    const uint32_t now = static_cast<uint32_t>(buttons);
    const bool guide_pressed = (now & ~pad.buttons) & (1u << host::guide_index);
    pad.buttons = now;
    pad.axes = {left_x, left_y, right_x, right_y, trigger_left, trigger_right};
    if (guide_pressed) {
        host::toggle_pause();
    }
}

// The page lost the focus: every key and the stylus are up at once.
EMSCRIPTEN_KEEPALIVE void glimby_release_all() { host::release_everything(); }

}  // extern "C"
