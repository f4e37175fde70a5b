// The web page backend, built with emscripten.
#pragma once

#include <string>

#include "host/common/input/actions.h"
#include "host/common/run/backend.h"
#include "host/common/run/run.h"

namespace host {

enum class WebPace {
    Display,  // at the handheld's display rate, for playing and watching
    Fast,     // as fast as the browser allows, for checking a replay
};

// Called by the page's start-up code before the game starts.
// Without live input the run ends when the replay does. With a held date
// the game's clock stands at it (or, when it ticks, starts there and goes
// on by 1000 / 60 ms a frame), so that a run the page steps through plays
// the same every time.
const Backend* open_page(WebPace pace, bool live_input, const uint64_t* held_date_ms, bool date_ticks);
// Called at every display refresh, with its time: runs the frames due then,
// and tells how many (-1 once the run is over). At the display's pace a
// display within 1% of the handheld's rate shows one frame per refresh;
// any other gets each frame at the refresh nearest the time it is due,
// never two in one refresh. Fast, as many frames run as fit in a slice of
// the refresh. A hidden page and a paused game run none.
int page_refresh(Run* run, double refresh_ms);
// Runs up to `count` frames at once, whatever the time (a hidden page and a
// paused game run none): how many ran, -1 once the run is over.
int page_steps(Run* run, int count);
// Called by the page's start-up code after the last frame: the page says
// the game has ended.
void close_page();

// What the page's keys, buttons and actions (page_actions.h) do to the
// game: the pause; the answer to the question, or Quit; START pressed on the
// key or button of that name, which asks or answers (question.h); a
// handheld key by the browser's name for it (false for none), or by its
// touch button; the pad pointer and its moves.
void page_toggle_pause();
bool page_paused();
void page_quit();
void page_start(const std::string& name);
bool page_handheld_key(const std::string& name, bool down);
void page_touch_button(Action key, bool down);
bool page_pointer_on();
void page_toggle_pointer();
void page_pointer_key(Action move, bool down);

}  // namespace host
