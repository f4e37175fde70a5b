/*
 * Keeps the latest stop signal's number in a volatile sig_atomic_t, a type that handlers may
 * write.
 */
#include "host/common/files/stop_request.h"

#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

}  // namespace

void request_stop(int signal_number) { stop_requested = signal_number; }
int stop_signal() { return stop_requested; }
void stop_request_reset() { stop_requested = 0; }

}  // namespace host
