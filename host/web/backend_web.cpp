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
#include "host/common/key_latch.h"
#include "host/common/picture.h"
#include "host/common/stylus.h"
#include "platform/screens.h"

namespace host {

namespace {

using namespace platform;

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
constexpr Rect bottom_on_canvas = {bottom_left, bottom_top, bottom_width, bottom_height};

struct Page {
    WebPace pace = WebPace::Display;
    uint8_t rgba[canvas_width * canvas_height * 4];
    FramePacer pacer;
    double last_yield_ms = 0;
    KeyLatch keyboard;  // keys by their entry in key_table
    Stylus pointer;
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

void release_everything() {
    page.keyboard.release_all();
    page.pointer.lift();
}

void show(const uint8_t* top, const uint8_t* bottom_rgb) {
    constexpr size_t stride = static_cast<size_t>(canvas_width) * 4;
    top_to_rows(top, page.rgba, 4, stride);
    rgb_to_rgba(bottom_rgb, bottom_width, bottom_height,
                page.rgba + static_cast<size_t>(bottom_top) * stride + static_cast<size_t>(bottom_left) * 4, stride);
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
    out->keys = page.keyboard.read();
    out->touched = page.pointer.read(&out->px, &out->py);
}

uint64_t date_ms() {
    return static_cast<uint64_t>(page_date_ms());
}

const Backend live_backend = {show, running, wait_frame, read_input, date_ms};
// A replay brings its own input and clock, and the run ends with it.
const Backend replay_backend = {show, running, wait_frame, nullptr, date_ms};

}  // namespace

const Backend* open_page(WebPace pace, bool live_input) {
    page.pace = pace;
    page.pacer.restart();
    page.last_yield_ms = emscripten_get_now();
    release_everything();
    // The canvas beside the bottom screen stays black.
    for (size_t i = 0; i < sizeof page.rgba; i += 4) {
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 0;
        page.rgba[i + 3] = 255;
    }
    return live_input ? &live_backend : &replay_backend;
}

void close_page() {
    page_game_ended();
}

}  // namespace host

// --- called by the page's event handlers (web/page.js) ---

extern "C" {

// Where the page writes a key's name before glimby_key.
EMSCRIPTEN_KEEPALIVE char* glimby_key_name() {
    return host::page.key_name;
}

// A key went down or up; 1 when it is one of the game's keys, so the page
// keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int glimby_key(int down) {
    using host::page;
    page.key_name[sizeof page.key_name - 1] = '\0';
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

// Pointer positions in canvas pixels.
EMSCRIPTEN_KEEPALIVE void glimby_pointer_down(double x, double y) {
    host::page.pointer.press(host::bottom_on_canvas, x, y);
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_move(double x, double y) {
    host::page.pointer.move(host::bottom_on_canvas, x, y);
}

EMSCRIPTEN_KEEPALIVE void glimby_pointer_up() {
    host::page.pointer.release();
}

// The page lost the focus: every key and the stylus are up at once.
EMSCRIPTEN_KEEPALIVE void glimby_release_all() {
    host::release_everything();
}

}  // extern "C"
