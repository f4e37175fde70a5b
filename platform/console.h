// The text console on the bottom screen: a 40 x 30 grid of 8 x 8 cells fed
// by the game's formatted standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int console_columns = 40;
constexpr int console_rows = 30;

// Called once by the game's main, after open_screens: routes standard output
// to the console, unbuffered, and clears it.
void open_console();

}  // namespace platform
