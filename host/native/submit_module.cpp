// The program's side of --submit: the module glimby-pixel-submit.so, which
// links cpp-httplib (and through it OpenSSL and brotli), is loaded only when
// a run is sent.
#include <string>

#include "host/common/files/report.h"
#include "host/native/program_module.h"
#include "host/native/submit.h"

namespace host {

int submit_run(const SubmitRequest& request) {
    Error problem;
    const auto* entry = static_cast<const SubmitEntry*>(
        program_module_entry("glimby-pixel-submit.so", "glimby_submit_entry", &problem));
    if (entry == nullptr) {
        report("--submit: the leaderboard's client cannot be loaded: " + problem.message);
        return 1;
    }
    return entry->submit_run(request);
}

}  // namespace host
