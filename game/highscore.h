// The highscore file "glimbypixel.bin": two bytes, low byte first.
#pragma once

namespace game {

// Called once at start-up: highscore from the file, 0 when there is none.
void load_highscore();
// Called by the flight when it raises the highscore: writes the file.
void save_highscore();

}  // namespace game
