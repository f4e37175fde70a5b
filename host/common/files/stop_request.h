// The stop request of a signal (SIGTERM, SIGINT, SIGHUP): set from the
// handler, asked by every loop and by a write that waits on a stalled pipe,
// so that a run ends at once in whatever mode it is.
#pragma once

namespace host {

// Called from a signal handler: every loop says stop from now on.
void request_stop(int signal_number);
// The signal that asked to stop, 0 for none.
int stop_signal();
// Forgets the request, as at program start.
void stop_request_reset();

}  // namespace host
