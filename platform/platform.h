// Everything the game reaches outside itself, one header per concern.
// The game includes only this header; which backend runs beneath it
// (headless, desktop window, web page) is decided by the host start-up code.
#pragma once

#include "platform/console.h"
#include "platform/input.h"
#include "platform/screens.h"
#include "platform/storage.h"
#include "platform/system.h"
