// Saves of the highscore that could not be made. The platform makes them,
// perhaps on a thread of its own, and keeps the news; the host asks between
// frames, says it in one line on standard error and keeps a notice for the
// window. The run goes on; its exit status is 1 then.
#pragma once

#include <string>

namespace host {

// Called by the run between frames and at its end.
void check_saves();
// Whether a save has failed in this run.
bool save_has_failed();
// Called by the window: a notice of a failed save not yet shown, "" when
// there is none.
std::string take_save_notice();
// Forgets the failures, as at program start.
void save_failures_reset();

}  // namespace host
