/*
 * Builds each log line whole, escaped and with its newline, then writes and flushes it under one
 * mutex so threads' lines don't interleave.
 */
#include "host/server/server_log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "host/common/files/report.h"

namespace host::server {

void log_line(std::string_view message) {
    static std::mutex mutex;
    const std::string line = "glimby-pixel-server: " + host::shown(message) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace host::server
