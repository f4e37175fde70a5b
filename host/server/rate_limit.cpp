#include "host/server/rate_limit.h"

#include <cmath>

namespace host::server {

namespace {

// Full buckets are forgotten once there are this many, so that a stream of
// new addresses cannot grow the map without bound.
constexpr size_t buckets_before_sweep = 100000;

}  // namespace

bool RateLimit::take(const std::string& address, int* retry_after) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    const auto refill = [&](Bucket& bucket) {
        const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
        bucket.tokens = std::min(burst_, bucket.tokens + seconds * per_second_);
        bucket.filled = now;
    };
    if (buckets_.size() >= buckets_before_sweep) {
        for (auto entry = buckets_.begin(); entry != buckets_.end();) {
            refill(entry->second);
            entry = entry->second.tokens >= burst_ ? buckets_.erase(entry) : std::next(entry);
        }
    }
    auto [entry, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& bucket = entry->second;
    if (!fresh) {
        refill(bucket);
    }
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    *retry_after = std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / per_second_)));
    return false;
}

}  // namespace host::server
