#include "host/native/backend_headless.h"

#include "host/common/output_failure.h"

namespace host {

namespace {

void show_nothing(const uint8_t*, const uint8_t*) {}
bool running_while_outputs_work() { return !output_has_failed(); }
void no_wait() {}
uint64_t no_clock() { return 0; }

}  // namespace

const Backend headless_backend = {show_nothing, running_while_outputs_work, no_wait, nullptr, no_clock};

}  // namespace host
