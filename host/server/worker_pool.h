// Runs are played in worker processes, one process a run (the game keeps
// one record per process), at most `workers` at once, with at most `queue`
// more waiting for one. Each worker bounds its own memory and processor
// time, and the pool kills one that outlives its deadline: a crash or a
// limit costs that one run, never the server.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "host/common/files/report.h"
#include "host/server/verdict.h"

namespace host::server {

struct PoolConfig {
    std::string program;  // the worker, glimby-pixel-verify
    unsigned workers = 1;
    unsigned queue = 0;
    unsigned memory_mb = 512;
    unsigned cpu_seconds = 60;
    unsigned wall_seconds = 120;
};

class WorkerPool {
public:
    explicit WorkerPool(PoolConfig config) : config_(std::move(config)) {}

    enum class Outcome {
        played,  // *verdict is the worker's
        full,    // every worker busy and the queue full: try later
        failed,  // the worker crashed, hit a limit or said nothing sensible: *problem
    };
    // Blocks until a worker has played the run.
    Outcome verify(const std::string& data, Verdict* verdict, Error* problem);

    // The runs playing or waiting now.
    unsigned in_hand();

private:
    Outcome play(const std::string& data, Verdict* verdict, Error* problem);

    const PoolConfig config_;
    std::mutex mutex_;
    std::condition_variable slot_free_;
    unsigned in_hand_ = 0;  // playing or waiting
    unsigned playing_ = 0;
};

}  // namespace host::server
