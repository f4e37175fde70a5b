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
// refused it or could not be reached, 2 for a run that cannot be read.
int submit_run(const SubmitRequest& request);

}  // namespace host
