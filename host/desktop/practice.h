// Practice, as players of emulators know it: a saved state of the whole
// running game to load again, and the last seconds run backward. A flight
// that used either is practice, a side branch of the session: it plays on
// a scratch copy of the card, so that no highscore it sets reaches the
// player's card, and none of its frames reach a recording, the frame log
// or runs/ (session.h). Leaving it (its key, or Y for the next flight on the
// game-over page) puts the game back as it was when practice began, on the
// player's card, and the session goes on from there as if it had not been.
#pragma once

#include <string>

#include "host/desktop/window.h"

namespace host {

// Called as the window opens: the player's card (empty for none).
void practice_open(Window& w, const std::string& card_dir);
// Called as the window closes: practice left, its scratch card removed.
void practice_close(Window& w);

// Called by the frame loop around every frame the game runs.
void practice_before_frame(Window& w);
void practice_after_frame(Window& w);

// The actions, asked for as the keys come (during a frame too) and done
// before the next frame; each says in a notice what it did or why it
// could not.
void ask_save_state(Window& w);
void ask_load_state(Window& w);
void ask_leave_practice(Window& w);
// One frame back: the game is put back to before the frame that ran
// before the last, and the next frame runs it again with its input and
// clock, to show it as it was. False when no earlier frame is kept.
bool rewind_frame(Window& w);

}  // namespace host
