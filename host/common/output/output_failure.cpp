/*
 * Keeps one flag for the run: a reported failure sets it, and it stays set until the reset.
 */
#include "host/common/output/output_failure.h"

#include "host/common/files/report.h"

namespace host {

namespace {

bool failed = false;

}  // namespace

void output_failed(const std::string& message) {
    report(message);
    failed = true;
}

bool output_has_failed() { return failed; }

void output_failures_reset() {
    failed = false;
}

}  // namespace host
