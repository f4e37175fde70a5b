// The web page: both screens on one canvas (the top screen above the bottom
// one, centred), the page's keyboard and pointer events as the buttons and
// the stylus. The game's loop blocks in wait_vblank; here that wait hands
// control back to the browser (Asyncify) until the next frame is due.
#include "host/web/backend_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/common/frame_pacer.h"
#include "platform/screens.h"

namespace platform {

namespace {

// The canvas: the top screen at (0, 0), the bottom one below it, centred.
constexpr int canvas_width = top_width;
constexpr int canvas_height = top_height + bottom_height;
constexpr int bottom_left = (top_width - bottom_width) / 2;
constexpr int bottom_top = top_height;

// Running fast, the page still gets its turn this often.
constexpr double fast_yield_ms = 25.0;

// Keys by the browser's name for them (KeyboardEvent.key, letters in lower
// case), the same keys as on the desktop.
struct KeyEntry {
    const char* name;
    uint32_t key;
};
constexpr KeyEntry key_table[] = {
    {"a", KEY_A},          {" ", KEY_A},           {"b", KEY_B},          {"x", KEY_X},
    {"y", KEY_Y},          {"l", KEY_L},           {"r", KEY_R},          {"q", KEY_ZL},
    {"e", KEY_ZR},         {"ArrowUp", KEY_DUP},   {"ArrowDown", KEY_DDOWN}, {"ArrowLeft", KEY_DLEFT},
    {"ArrowRight", KEY_DRIGHT}, {"Escape", KEY_START}, {"Backspace", KEY_SELECT},
};
constexpr int key_count = sizeof key_table / sizeof key_table[0];
static_assert(key_count <= 32, "one bit per entry");

struct Page {
    WebPace pace = WebPace::Display;
    uint8_t rgba[canvas_width * canvas_height * 4];
    FramePacer pacer;
    double last_yield_ms = 0;
    // Keyboard: several keys stand for one key bit (A and Space), so a bit
    // stays held until the last of them is up; a key pressed and released
    // between two frames is still seen in one frame.
    uint32_t held_entries = 0;
    uint32_t pressed_since_read = 0;
    // Stylus: down while a press that began on the bottom screen is held and
    // the pointer is on it; a touch between two frames still gives a frame.
    bool pointer_held = false;
    bool on_screen = false;
    bool touch_pending = false;
    uint16_t px = 0, py = 0;
    char key_name[32];
};

Page page;

EM_JS(void, page_show, (const uint8_t* rgba, int width, int height), {
    Module.page.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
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
EM_JS(double, page_date_ms, (), { return Date.now(); });
EM_JS(void, page_game_ended, (), { Module.page.ended(); });

uint32_t keys_of_entries(uint32_t entries) {
    uint32_t keys = 0;
    for (int i = 0; i < key_count; i++) {
        if (entries & (1u << i)) {
            keys |= key_table[i].key;
        }
    }
    return keys;
}

bool bottom_pixel(double x, double y, uint16_t* px, uint16_t* py) {
    const double dx = x - bottom_left;
    const double dy = y - bottom_top;
    if (!(dx >= 0 && dx < bottom_width && dy >= 0 && dy < bottom_height)) {
        return false;
    }
    *px = static_cast<uint16_t>(dx);
    *py = static_cast<uint16_t>(dy);
    return true;
}

void release_everything() {
    page.held_entries = page.pressed_since_read = 0;
    page.pointer_held = page.on_screen = page.touch_pending = false;
}

void show(const uint8_t* top, const uint8_t* bottom_rgb) {
    for (int y = 0; y < top_height; y++) {
        uint8_t* out = page.rgba + static_cast<size_t>(y) * canvas_width * 4;
        for (int x = 0; x < top_width; x++, out += 4) {
            const uint8_t* in = top + (static_cast<size_t>(x) * top_height + (top_height - 1 - y)) * 3;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    for (int y = 0; y < bottom_height; y++) {
        const uint8_t* in = bottom_rgb + static_cast<size_t>(y) * bottom_width * 3;
        uint8_t* out = page.rgba + (static_cast<size_t>(bottom_top + y) * canvas_width + bottom_left) * 4;
        for (int x = 0; x < bottom_width; x++, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    page_show(page.rgba, canvas_width, canvas_height);
}

// A hidden page holds the game as the HOME menu does: no frame runs until it
// is visible again, and the frame count starts afresh.
bool running() {
    if (page_hidden()) {
        release_everything();
        page_until_visible();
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
    const int64_t now_ns = std::llround(now * 1e6);
    const int64_t wait_ns = page.pacer.next_due(now_ns) - now_ns;
    // The browser gets its turn every frame, even one that is already due;
    // the sleep rounds up, so a frame never starts early.
    emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(0, (wait_ns + 999999) / 1000000)));
}

void read_input(HeldInput* out) {
    out->keys = keys_of_entries(page.held_entries) | page.pressed_since_read;
    page.pressed_since_read = 0;
    out->touched = (page.pointer_held && page.on_screen) || page.touch_pending;
    page.touch_pending = false;
    out->px = out->touched ? page.px : 0;
    out->py = out->touched ? page.py : 0;
}

uint64_t date_ms() {
    return static_cast<uint64_t>(page_date_ms());
}

void stop() {
    page_game_ended();
}

const Driver live_driver = {show, running, wait_frame, read_input, date_ms, stop};
// A replay brings its own input and clock, and the run ends with it.
const Driver replay_driver = {show, running, wait_frame, nullptr, date_ms, stop};

}  // namespace

const Driver* web_driver_start(WebPace pace, bool live_input) {
    page.pace = pace;
    page.pacer.restart();
    page.last_yield_ms = emscripten_get_now();
    release_everything();
    // The canvas beside the bottom screen stays black.
    for (size_t i = 0; i < sizeof page.rgba; i += 4) {
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 0;
        page.rgba[i + 3] = 255;
    }
    return live_input ? &live_driver : &replay_driver;
}

}  // namespace platform

// --- called by the page's event handlers (web/page.js) ---

extern "C" {

// Where the page writes a key's name before glimby_key.
EMSCRIPTEN_KEEPALIVE char* glimby_key_name() {
    return platform::page.key_name;
}

// A key went down or up; 1 when it is one of the game's keys, so the page
// keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int glimby_key(int down) {
    using platform::page;
    page.key_name[sizeof page.key_name - 1] = '\0';
    for (int i = 0; i < platform::key_count; i++) {
        if (std::strcmp(platform::key_table[i].name, page.key_name) != 0) {
            continue;
        }
        if (down) {
            page.held_entries |= 1u << i;
            page.pressed_since_read |= platform::key_table[i].key;
        } else {
            page.held_entries &= ~(1u << i);
        }
        return 1;
    }
    return 0;
}

// Pointer positions in canvas pixels.
EMSCRIPTEN_KEEPALIVE void glimby_pointer_down(double x, double y) {
    using platform::page;
    page.pointer_held = platform::bottom_pixel(x, y, &page.px, &page.py);
    page.on_screen = page.pointer_held;
    page.touch_pending = page.touch_pending || page.pointer_held;
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_move(double x, double y) {
    using platform::page;
    if (!page.pointer_held) {
        return;
    }
    const bool was_on_screen = page.on_screen;
    uint16_t px = 0, py = 0;
    page.on_screen = platform::bottom_pixel(x, y, &px, &py);
    if (page.on_screen) {
        page.px = px;
        page.py = py;
        // Coming back onto the screen is a new touch: a frame must see it.
        page.touch_pending = page.touch_pending || !was_on_screen;
    }
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_up() {
    platform::page.pointer_held = platform::page.on_screen = false;
}

// The page lost the focus: every key and the stylus are up at once.
EMSCRIPTEN_KEEPALIVE void glimby_release_all() {
    platform::release_everything();
}

}  // extern "C"
