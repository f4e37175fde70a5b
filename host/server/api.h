// The leaderboard's HTTP API on a cpp-httplib server:
//
//   POST /api/runs      {"run": DATA, "name": NAME, "ticket": T?} -> 201 {"id", "score", "rank"}
//                       (200 for a run stored before)
//   GET  /api/scores?limit=N&offset=M -> {"scores": [{"rank", "name", "score", "frames", "id",
//                       "live", "submitted"}]}
//   GET  /api/runs/ID   -> {"run": DATA, ...}
//   GET  /api/ticket    -> {"ticket": T}
//   GET  /healthz      -> {"ok": true, "runs_in_hand": N}
//
// Every refusal is {"error": "..."} with its status and one line in the log.
#pragma once

#include <httplib.h>

#include "host/server/rate_limit.h"
#include "host/server/server_options.h"
#include "host/server/store.h"
#include "host/server/tickets.h"
#include "host/server/worker_pool.h"

namespace host::server {

// A submission may be no larger.
constexpr size_t max_body_bytes = 256 * 1024;

struct Services {
    Store* store;
    WorkerPool* pool;
    RateLimit* rate_limit;
    const TicketSigner* tickets;
    bool trust_proxy;
};

// Adds the API's routes, its error bodies and its log to the server.
void install_api(httplib::Server* server, const Services& services);

}  // namespace host::server
