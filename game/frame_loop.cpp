/*
 * Each frame passes through the shared state in one direction: input is read, the current screen's
 * handler acts on it, and only then are the pictures drawn and presented.
 */
#include "game/frame_loop.h"

#include "game/flight.h"
#include "game/game_state.h"
#include "game/highscore.h"
#include "game/menus.h"
#include "game/scene.h"
#include "game/text_pages.h"
#include "platform/platform.h"

namespace game {

void start() {
    platform::open_screens();
    platform::open_console();
    reset_settings();
    reset_flight();
    load_highscore();
    // Must follow reset_flight(), which leaves the screen at Playing; set earlier, Title would be
    // lost.
    state.screen = Title;
}

bool frame() {
    platform::wait_vblank();
    platform::scan_input();
    platform::read_touch(&state.touch.px, &state.touch.py);
    const uint32_t keys = platform::keys_down();
    if (keys & platform::KEY_START) {
        return false;
    }

    // The screen is read once, so a handler that switches it hands over to the new screen's
    // handler from the next frame.
    switch (state.screen) {
        case Playing: update_flight(keys); break;
        case GameOver: handle_game_over(keys); break;
        case Title: handle_title(keys); break;
        case SettingsMenu: handle_settings(keys); break;
    }
    handle_break_touch(keys);

    // A frame nobody looks at leaves the picture unpainted: the state alone
    // goes on, and every later picture is painted from the state.
    if (platform::top_picture_wanted()) {
        draw_scene();
    }
    draw_text_page();
    platform::flush_screens();
    platform::present_screens();
    return true;
}

void shut_down() { platform::close_screens(); }

int main() {
    start();
    // app_running() is asked first, so once it says no, no further frame begins.
    while (platform::app_running() && frame()) {}
    shut_down();
    return 0;
}

}  // namespace game
