#include "host/common/output/frame_crc_worker.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/common/output/frame_output.h"

namespace host {

namespace {

// More workers than this lose more to the picture's trips between the
// cores' caches than they gain.
constexpr int most_workers = 3;
// A worker with no new picture for this long sleeps until one comes: a
// headless run keeps them busy, the window's frames come far apart.
constexpr auto spin_time = std::chrono::microseconds(200);
// The game's thread works out a share of the picture itself, while it is in
// its own cache, in steps of this many; the share follows the machine.
constexpr int share_steps = 64;
// Whether the workers pay is measured: every period both ways are tried for
// a number of frames, and the faster is kept for the rest of the period. On
// some machines the picture's trips between the cores' caches cost more
// than working it out at once.
constexpr uint64_t period_frames = 8192;
constexpr uint64_t trial_frames = 128;

// The cores this process may run on (taskset and cgroups count).
int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return CPU_COUNT(&set);
}

// One part of the picture and its CRC, handed over by the job number. The
// part is worked out by whoever claims it first: the worker, or the game's
// thread when the worker has not begun by the time the CRC is wanted (a
// worker the system did not run meanwhile costs no wait).
struct alignas(64) Worker {
    std::atomic<uint64_t> job{0};
    std::atomic<uint64_t> claimed{0};
    std::atomic<uint64_t> done{0};
    const uint8_t* bytes = nullptr;
    size_t count = 0;
    uint32_t crc = 0;
    std::thread thread;

    // Whether the caller takes job j, which nobody else then does; a job
    // already passed is nobody's any more.
    bool claim(uint64_t j) {
        uint64_t before = claimed.load(std::memory_order_acquire);
        while (before < j) {
            if (claimed.compare_exchange_weak(before, j, std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }
};

class Pool {
public:
    Pool() {
        const int workers = std::min(usable_cores() - 1, most_workers);
        for (int i = 0; i < workers; i++) {
            workers_.push_back(std::make_unique<Worker>());
        }
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->thread = std::thread([this, w = worker.get()] { work(w); });
        }
    }
    ~Pool() {
        stopping_.store(true, std::memory_order_release);
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->job.fetch_add(1, std::memory_order_release);
            worker->job.notify_one();
            worker->thread.join();
        }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    bool overlapped() const { return overlapping_; }

    // The game's share first, at once; the rest in equal parts to the
    // workers. Or, when at once is the faster way now, nothing yet.
    void start(const uint8_t* bytes, size_t count) {
        bytes_ = bytes;
        count_ = count;
        choose();
        if (!overlapping_) {
            return;
        }
        own_ = count * static_cast<size_t>(share_) / share_steps;
        own_crc_ = crc32_of(bytes, own_);
        job_++;
        const size_t rest = count - own_;
        const size_t part = rest / workers_.size();
        for (size_t i = 0; i < workers_.size(); i++) {
            Worker& w = *workers_[i];
            w.bytes = bytes + own_ + i * part;
            w.count = i + 1 == workers_.size() ? rest - i * part : part;
            w.job.store(job_, std::memory_order_release);
            w.job.notify_one();
        }
    }

    // The parts joined. Whenever a part was not ready, the game's thread
    // takes a larger share next time, and a smaller one when all were.
    uint32_t finish() {
        if (!overlapping_) {
            return crc32_of(bytes_, count_);
        }
        uLong crc = own_crc_;
        bool all_ready = true;
        for (const std::unique_ptr<Worker>& worker : workers_) {
            Worker& w = *worker;
            uint32_t part = 0;
            if (w.done.load(std::memory_order_acquire) == job_) {
                part = w.crc;
            } else if (w.claim(job_)) {
                all_ready = false;
                part = crc32_of(w.bytes, w.count);
            } else {
                all_ready = false;
                while (w.done.load(std::memory_order_acquire) != job_) {
                    __builtin_ia32_pause();
                }
                part = w.crc;
            }
            crc = crc32_combine(crc, part, static_cast<z_off_t>(w.count));
        }
        share_ = std::clamp(share_ + (all_ready ? -1 : 1), 0, share_steps - 1);
        return static_cast<uint32_t>(crc);
    }

private:
    // The time from one frame's start to the next, summed over each trial
    // but its first frame, decides the way the frames after the trials go.
    void choose() {
        if (workers_.empty()) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (frame_ > 0) {
            const uint64_t before = (frame_ - 1) % period_frames;
            const auto cycle = now - last_start_;
            if (before > 0 && before < trial_frames) {
                overlapped_time_ += cycle;
            } else if (before > trial_frames && before < 2 * trial_frames) {
                at_once_time_ += cycle;
            }
        }
        last_start_ = now;
        const uint64_t phase = frame_++ % period_frames;
        if (phase == 0) {
            overlapped_time_ = at_once_time_ = {};
        }
        if (phase < 2 * trial_frames) {
            overlapping_ = phase < trial_frames;
        } else if (phase == 2 * trial_frames) {
            overlapping_ = overlapped_time_ < at_once_time_;
        }
    }

    void work(Worker* w) {
        uint64_t seen = 0;
        for (;;) {
            uint64_t job = w->job.load(std::memory_order_acquire);
            const auto idle_since = std::chrono::steady_clock::now();
            for (uint32_t spins = 1; job == seen; spins++) {
                // The pause leaves a core's other hardware thread its share.
                __builtin_ia32_pause();
                if (spins % 256 == 0 && std::chrono::steady_clock::now() - idle_since > spin_time) {
                    w->job.wait(seen, std::memory_order_acquire);
                }
                job = w->job.load(std::memory_order_acquire);
            }
            if (stopping_.load(std::memory_order_acquire)) {
                return;
            }
            seen = job;
            if (w->claim(job)) {
                w->crc = crc32_of(w->bytes, w->count);
                w->done.store(job, std::memory_order_release);
            }
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<bool> stopping_{false};
    uint64_t job_ = 0;
    const uint8_t* bytes_ = nullptr;
    size_t count_ = 0;
    int share_ = share_steps / 4;  // the game thread's, in share_steps
    bool overlapping_ = false;     // this frame's CRC goes to the workers
    uint64_t frame_ = 0;
    std::chrono::steady_clock::time_point last_start_;
    std::chrono::steady_clock::duration overlapped_time_{}, at_once_time_{};
    size_t own_ = 0;
    uint32_t own_crc_ = 0;
};

// Made at the first frame logged, so that a run without a frame log starts
// no thread.
Pool& pool() {
    static Pool the_pool;
    return the_pool;
}

}  // namespace

void frame_crc_start(const uint8_t* bytes, size_t count) { pool().start(bytes, count); }

uint32_t frame_crc_finish() { return pool().finish(); }

bool frame_crc_overlapped() { return pool().overlapped(); }

}  // namespace host
