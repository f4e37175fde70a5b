// The game's entry, in three steps that the host drives: start-up once, then
// one frame for each vertical blank, then shutdown. On the handheld, main()
// is the loop over them.
#pragma once

namespace game {

// Called by the host once, before the first frame: opens the screens and the
// console, puts the state to its start and loads the highscore.
void start();
// Called by the host once per vertical blank, while the program may go on:
// reads the input and, unless START is among the keys newly pressed, runs
// the current screen, paints the top screen (unless the platform says that
// no one looks at it), rewrites a stale page and presents. False when START ended it: nothing was drawn, and no further
// frame is to run.
bool frame();
// Called by the host once, after the last frame: closes the screens.
void shut_down();

// The handheld's entry: start-up, frames while the platform's run loop lets
// the game go on, shutdown; returns 0.
int main();

}  // namespace game
