#include "host/native/backend_headless.h"

namespace host {

namespace {

void show_nothing(const uint8_t*, const uint8_t*) {}
bool always_running() { return true; }
void no_wait() {}
uint64_t no_clock() { return 0; }

}  // namespace

const Backend headless_backend = {show_nothing, always_running, no_wait, nullptr, no_clock};

}  // namespace host
