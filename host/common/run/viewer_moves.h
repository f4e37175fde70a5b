// What the viewer's moves (actions.h) do to the viewer, for the window and
// the page alike.
#pragma once

#include "host/common/input/actions.h"
#include "host/common/run/viewer.h"

namespace host {

// Does the move; false when the action is none of the viewer's.
bool viewer_move(Viewer* viewer, Action action);

}  // namespace host
