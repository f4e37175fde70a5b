/*
 * Prints the page that belongs to state.screen, placing each text with a cursor escape that gives
 * row, then column. draw_text_page does so only while state.text_drawn is not 1, and then sets it
 * to 1, so code that changes the screen or a shown value must reset the flag or the old page
 * stays. The page functions only read the shared state and count on the console having been
 * cleared.
 */
#include "game/text_pages.h"

#include <cstdio>

#include "game/game_state.h"

namespace game {

namespace {

void title_page() {
    std::printf("\x1b[12;11fPress A to start");
    std::printf("\x1b[14;10fPress START to exit");
    std::printf("\x1b[17;15fHighscore");
    std::printf("\x1b[19;18f%d", static_cast<int>(state.highscore));
    std::printf("\x1b[0;0fVer. %s", "1.1");
    std::printf("\x1b[28;6fTap here to break the game");
    if (state.game_intact == 0) {
        std::printf("\x1b[6;10fYou broke the game!");
        std::printf("\x1b[7;7fHighscore won't be saved.");
    } else {
        std::printf("\x1b[8;13fGlimby Pixel");
    }
}

void score_page() {
    std::printf("\x1b[8;16fScore");
    std::printf("\x1b[10;18f%d", static_cast<int>(state.flight.score));
}

void game_over_page() {
    std::printf("\x1b[6;14fGAME OVER");
    std::printf("\x1b[9;16fScore");
    std::printf("\x1b[11;18f%d", static_cast<int>(state.flight.score));
    std::printf("\x1b[28;6fTap here to break the game");
    if (state.new_highscore == 0) {
        std::printf("\x1b[14;14fHighscore");
        std::printf("\x1b[16;18f%d", static_cast<int>(state.highscore));
    } else {
        std::printf("\x1b[15;12fNEW HIGHSCORE!");
    }
    std::printf("\x1b[19;4fPress Y or tap here to restart");
    std::printf("\x1b[21;10fPress START to exit");
}

void settings_page() {
    const Settings& s = state.settings;
    std::printf("\x1b[1;1fA: Confirm   X: Default");
    std::printf("\x1b[2;1fB: Exit with default settings");
    std::printf("\x1b[26;0fMessing with these can\ncause crash/freeze.");

    // Rows 5, 7 and so on to 23, one pair of signs for each setting. The touch bands in menus.cpp
    // depend on these places: row 7 covers pixels 56 to 63, inside the band 53 to 68 that selects
    // the pipe width. Moving a sign or reordering the labels means changing the bands too.
    for (int i = 0; i < 10; i++) {
        std::printf("\x1b[%d;16f-", 2 * i + 5);
        std::printf("\x1b[%d;22f+", 2 * i + 5);
    }

    std::printf("\x1b[5;0fGlimby Size");
    std::printf("\x1b[7;0fPipe Width");
    std::printf("\x1b[9;0fHor. Pipe Space");
    std::printf("\x1b[11;0fVer. Pipe Space");
    std::printf("\x1b[13;0fFloor Height");
    std::printf("\x1b[15;0fFlap Power");
    std::printf("\x1b[17;0fVel. Divider");
    std::printf("\x1b[19;0fGravity");
    std::printf("\x1b[21;0fSpeed");
    std::printf("\x1b[23;0fX Pos.");

    // Column 18 leaves four characters before the plus sign in column 22; a fifth would overwrite
    // it.
    std::printf("\x1b[5;18f%d", static_cast<int>(s.glimby_size));
    std::printf("\x1b[7;18f%d", static_cast<int>(s.pipe_width));
    std::printf("\x1b[9;18f%d", static_cast<int>(s.pipe_spacing));
    std::printf("\x1b[11;18f%d", static_cast<int>(s.gap_height));
    std::printf("\x1b[13;18f%d", static_cast<int>(s.floor_height));
    std::printf("\x1b[15;18f%d", static_cast<int>(s.flap_power));
    std::printf("\x1b[17;18f%d", static_cast<int>(s.velocity_divider));
    std::printf("\x1b[19;18f%d", static_cast<int>(s.gravity));
    std::printf("\x1b[21;18f%d", static_cast<int>(s.speed));
    std::printf("\x1b[23;18f%d", static_cast<int>(s.glimby_x));
}

}  // namespace

void draw_text_page() {
    if (state.text_drawn == 1) {
        return;
    }
    // Without the clear, 99 written over 100 would read 990.
    std::printf("\x1b[2J");
    switch (state.screen) {
        case Title: title_page(); break;
        case Playing: score_page(); break;
        case GameOver: game_over_page(); break;
        case SettingsMenu: settings_page(); break;
    }
    state.text_drawn = 1;
}

}  // namespace game
