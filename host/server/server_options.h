// The server's command line.
//
//   glimby-pixel-server --site DIR --db DB --listen HOST:PORT [options]
#pragma once

#include <string>

#include "host/common/files/report.h"

namespace host::server {

struct ServerOptions {
    std::string site;           // the built page, served at /
    std::string db;             // a SQLite file, or postgresql://...
    std::string host;           // to listen on
    int port = 0;               // 0: a free one
    unsigned workers = 0;       // 0: one a processor
    int queue = -1;             // -1: four a worker
    double rate = 6;            // submissions an address may make a minute...
    double burst = 10;          // ...and at once
    unsigned timeout = 10;      // seconds a client may stay silent mid-request
    unsigned run_seconds = 60;  // processor time a run's check may take
    unsigned run_memory_mb = 512;
    bool trust_proxy = false;  // the client's address from X-Forwarded-For
};

// Parses argv. False with a message in *error (status 2); *help is set for
// --help, whose text usage() gives.
bool parse_server_options(int argc, char** argv, ServerOptions* out, bool* help, Error* error);
const char* server_usage();

}  // namespace host::server
