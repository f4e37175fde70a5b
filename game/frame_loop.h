// The game's entry: start-up, then one update and one picture per vertical
// blank until START or the platform says stop.
#pragma once

namespace game {

// Called by the host start-up code once the backend is up; returns 0.
int main();

}  // namespace game
