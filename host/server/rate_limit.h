// Submissions per address: a token bucket of `burst` tokens that refills at
// `per_minute` a minute. A submission takes a token; without one it is
// refused with the seconds until the next.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace host::server {

class RateLimit {
public:
    RateLimit(double per_minute, double burst) : per_second_(per_minute / 60), burst_(burst) {}

    // True when `address` may submit now; else false with the seconds to
    // wait in *retry_after (1 at least).
    bool take(const std::string& address, int* retry_after);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point filled;
    };
    const double per_second_;
    const double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace host::server
