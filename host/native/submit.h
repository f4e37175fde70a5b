// --submit URL [--name NAME] [FILE|LINK]: sends a run to a leaderboard
// server (docs/server.md), which plays it and ranks it, and prints the rank
// and the link to watch it.
#pragma once

#include <string>

namespace host {

struct SubmitRequest {
    std::string server;  // the page's address on the server, http(s)://HOST[:PORT][/PATH]
    std::string name;    // empty: the user's login name
    std::string run;     // a replay file or a share link; empty: the best run kept
};

// The program's exit status: 0 when the server ranked it, 1 when it
// refused it or could not be reached (or the module cannot be loaded), 2
// for a run that cannot be read.
int submit_run(const SubmitRequest& request);

// submit.cpp is it, with cpp-httplib and so OpenSSL and brotli; the program
// itself has submit_module.cpp, which loads submit.cpp as a module of its
// own (glimby-pixel-submit.so, see program_module.h) when a run is sent, so
// that other runs start without those libraries. The module hands it over
// as this record, named glimby_submit_entry.
struct SubmitEntry {
    int (*submit_run)(const SubmitRequest& request);
};

}  // namespace host
