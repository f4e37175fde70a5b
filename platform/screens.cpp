#include "platform/screens.h"

#include <cstring>

#include "platform/internal.h"

namespace platform {

namespace {

uint8_t top_buffers[2][top_buffer_size];
int shown = 0;  // index of the top buffer on display
uint8_t bottom_image[bottom_width * bottom_height * 3];
uint64_t rendered_version = ~0ull;
// The text the bottom image shows: a page rewritten unchanged (a clear and
// the same text again) is not painted again.
char rendered_text[console_rows * console_columns];
bool rendered_once = false;
uint64_t presented = 0;

}  // namespace

void screens_reset() {
    std::memset(top_buffers, 0, sizeof top_buffers);
    std::memset(bottom_image, 0, sizeof bottom_image);
    std::memset(rendered_text, 0, sizeof rendered_text);
    shown = 0;
    presented = 0;
    rendered_version = ~0ull;
    rendered_once = false;
}

void open_screens() {
    shown = 0;
    presented = 0;
    rendered_version = ~0ull;
    rendered_once = false;
}

bool top_picture_wanted() { return port().picture_wanted(); }

uint8_t* top_back_buffer() { return top_buffers[shown ^ 1]; }

void flush_screens() {
    // What the game printed this frame reaches the console now, as the
    // handheld's bottom screen shows it once flushed.
    take_stdout();
    // The bottom image is painted from the console only when its text changed.
    if (console_version() == rendered_version) {
        return;
    }
    rendered_version = console_version();
    if (!rendered_once || std::memcmp(rendered_text, console_text(), sizeof rendered_text) != 0) {
        std::memcpy(rendered_text, console_text(), sizeof rendered_text);
        rendered_once = true;
        console_render(bottom_image);
    }
}

void present_screens() {
    shown ^= 1;
    presented++;
    port().present(presented, top_buffers[shown], bottom_image);
}

void close_screens() { restore_stdout(); }

void screens_save(Snapshot* out) {
    out->shown_buffer = shown;
    out->presented = presented;
    out->rendered_version = rendered_version;
    out->rendered_once = rendered_once;
    std::memcpy(out->rendered_text, rendered_text, sizeof rendered_text);
}

void screens_restore(const Snapshot& in) {
    shown = in.shown_buffer;
    presented = in.presented;
    rendered_version = in.rendered_version;
    rendered_once = in.rendered_once;
    std::memcpy(rendered_text, in.rendered_text, sizeof rendered_text);
    if (rendered_once) {
        render_cells(rendered_text, bottom_image);
    } else {
        std::memset(bottom_image, 0, sizeof bottom_image);
    }
}

}  // namespace platform
