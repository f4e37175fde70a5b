// The viewer over a run of an hour: its first pass, and seeks to the
// frames that cost the most, the last before each snapshot (a restore and
// then snapshot_every frames), far from where the viewer stood. The worst
// seek of each repetition is given as well as the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/common/run/viewer.h"

namespace {

// A flight flapped every 34 frames, restarted by Y after each crash, for
// an hour at the game's 59.83 frames a second: 1 + 6324 * 34 frames.
std::string hour_of_flight() {
    std::string text = "A\n";
    for (int i = 0; i < 6324; i++) {
        text += "- *33\nY\n";
    }
    return text;
}

bool open_hour(host::Viewer* viewer, host::ReplayReader* reader, benchmark::State& st) {
    host::Error error;
    if (!reader->open_text("hour", hour_of_flight(), &error) || !viewer->open(reader, "hour", &error)) {
        st.SkipWithError(error.message.c_str());
        return false;
    }
    return true;
}

void first_pass(benchmark::State& st) {
    for (auto _ : st) {
        host::ReplayReader reader;
        host::Viewer viewer;
        if (!open_hour(&viewer, &reader, st)) {
            break;
        }
        while (!viewer.prepare(1 << 20)) {}
        st.counters["frames"] = static_cast<double>(viewer.frames());
    }
}

void seek(benchmark::State& st) {
    host::ReplayReader reader;
    host::Viewer viewer;
    if (!open_hour(&viewer, &reader, st)) {
        return;
    }
    while (!viewer.prepare(1 << 20)) {}
    const uint64_t snapshots = viewer.frames() / host::Viewer::snapshot_every;
    double worst_ms = 0;
    uint64_t k = 0;
    for (auto _ : st) {
        // Alternately near the end and near the start, each the last frame
        // before a snapshot.
        const uint64_t i = k % 2 == 0 ? snapshots - k / 2 % (snapshots / 2) : 1 + k / 2 % (snapshots / 2);
        k++;
        const auto start = std::chrono::steady_clock::now();
        viewer.seek(i * host::Viewer::snapshot_every);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        st.SetIterationTime(ms / 1000);
        worst_ms = std::max(worst_ms, ms);
    }
    st.counters["worst_ms"] = worst_ms;
    st.counters["frames"] = static_cast<double>(viewer.frames());
}

}  // namespace

BENCHMARK(first_pass)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(seek)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
