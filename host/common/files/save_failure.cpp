/*
 * Takes save failures from the platform, reports each one taken and holds the latest as a notice,
 * while the failed flag stays set until the reset.
 */
#include "host/common/files/save_failure.h"

#include "host/common/files/report.h"
#include "platform/port.h"

namespace host {

namespace {

bool failed = false;
std::string notice;

}  // namespace

void check_saves() {
    platform::SaveFailure failure;
    if (!platform::sd_take_save_failure(&failure)) {
        return;
    }
    failed = true;
    report("the highscore could not be saved in " + shown(failure.directory) + ": " + failure.problem);
    notice = "The highscore could not be saved: " + failure.problem;
}

bool save_has_failed() { return failed; }

std::string take_save_notice() {
    check_saves();
    std::string taken;
    // The swap empties notice, so each is handed out once.
    taken.swap(notice);
    return taken;
}

void save_failures_reset() {
    failed = false;
    notice.clear();
}

}  // namespace host
