/*
 * Reports each failure as it comes but keeps only the first message, in state the whole program
 * shares until a reset clears it.
 */
#include "host/common/output_failure.h"

#include "host/common/report.h"

namespace host {

namespace {

bool failed = false;
std::string first_message;

}  // namespace

void output_failed(const std::string& message) {
    report(message);
    if (!failed) {
        failed = true;
        first_message = message;
    }
}

bool output_has_failed() { return failed; }

const std::string& first_output_failure() { return first_message; }

void output_failures_reset() {
    failed = false;
    first_message.clear();
}

}  // namespace host
