// What one frame costs, measured against the floor that no renderer can
// beat: a plain copy of the 288000 bytes that every frame writes. After the
// run a table gives each measurement as a multiple of that copy.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/flight.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/scene.h"
#include "game/scene_change.h"
#include "game/text_pages.h"
#include "host/common/output/crc32_sliced.h"
#include "host/common/output/frame_output.h"
#include "host/common/output/picture_crc.h"
#include "host/common/replay/replay.h"
#include "host/common/run/session.h"
#include "platform/platform.h"
#include "tests/reference_painter.h"

namespace {

using platform::top_buffer_size;

const char* const copy_floor_name = "copy floor (memcpy 288000 B)";

uint8_t copy_source[top_buffer_size];
uint8_t copy_target[top_buffer_size];

void set_title() {
    game::reset_settings();
    game::reset_flight();
    game::state.screen = game::Title;
}

// The defaults in mid-flight, with as many pipes on screen as fit: five,
// the outer two cut by the picture's edges.
void set_playing() {
    game::reset_settings();
    game::reset_flight();
    const uint8_t gap_tops[game::pipe_capacity] = {30, 90, 60, 120, 45, 100};
    for (int i = 0; i < game::pipe_capacity; i++) {
        game::state.flight.pipes[i].x = static_cast<int16_t>(-20 + 100 * i);
        game::state.flight.pipes[i].gap_top = gap_tops[i];
    }
    game::state.flight.velocity = -5;
    game::state.highscore = 65535;  // no crash ever saves
}

// The most paint the editor allows: the widest pipes packed without spacing,
// no gap, the lowest floor and the biggest glimby at the left edge.
void set_settings_extreme() {
    game::reset_settings();
    game::reset_flight();
    game::Settings& s = game::state.settings;
    s.glimby_size = 255;
    s.pipe_width = 255;
    s.pipe_spacing = 0;
    s.gap_height = 0;
    s.floor_height = 5;
    s.glimby_x = 1;
    game::state.game_intact = 0;
    game::state.screen = game::SettingsMenu;
    game::layout_preview();
}

void copy_floor(benchmark::State& st) {
    std::memset(copy_source, 7, sizeof copy_source);
    uint8_t* target = copy_target;
    const uint8_t* source = copy_source;
    for (auto _ : st) {
        // The pointers escape, so the copy cannot be dropped as unread.
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(source);
        std::memcpy(target, source, top_buffer_size);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(top_buffer_size));
}

void draw_scene(benchmark::State& st, void (*set_up)()) {
    set_up();
    for (auto _ : st) {
        game::draw_scene();
        benchmark::ClobberMemory();
    }
}

void reference_painter(benchmark::State& st) {
    set_playing();
    for (auto _ : st) {
        reference::paint_scene(platform::top_back_buffer(), game::state);
        benchmark::ClobberMemory();
    }
}

void update_flight(benchmark::State& st) {
    set_playing();
    uint32_t frame = 0;
    for (auto _ : st) {
        game::update_flight(frame % 34 == 0 ? platform::KEY_A : 0);
        frame++;
        benchmark::ClobberMemory();
    }
}

// A long flight replay: A starts, then a flap every 34 frames keeps the
// glimby near its height, and the same Y restarts after a crash.
std::string write_flight_replay() {
    char path[] = "/tmp/glimby-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return "";
    }
    FILE* f = fdopen(fd, "w");
    std::fputs("A\n", f);
    for (int i = 0; i < 100000; i++) {
        std::fputs("- *33\nY\n", f);
    }
    std::fclose(f);
    return path;
}

// One frame as a host runs it, fed by the replay through the session:
// scan, update, paint, page, present. A window's backend (which shows every
// picture, here into nothing), a headless one without outputs (which paints
// none), or a headless one with a frame log (whose CRCs are updated through
// the blocks that changed).
enum class Looker { window, nobody, frame_log };

void show_into_nothing(const uint8_t*, const uint8_t*) {}
uint64_t no_clock() { return 0; }
const host::Backend window_like = {show_into_nothing, nullptr, no_clock};
const host::Backend headless = {nullptr, nullptr, no_clock};

void headless_frame(benchmark::State& st, Looker looker) {
    const std::string path = write_flight_replay();
    host::Error error;
    host::ReplayReader replay;
    if (path.empty() || !replay.open(path, &error)) {
        st.SkipWithError("cannot write the replay");
        return;
    }
    host::session_reset();
    host::set_replay(&replay);
    if (looker == Looker::frame_log && !host::frame_log_open("/dev/null", &error)) {
        st.SkipWithError(error.message.c_str());
        return;
    }
    host::session_start(looker == Looker::window ? &window_like : &headless);
    game::start();
    game::state.highscore = 65535;  // no crash ever saves
    for (auto _ : st) {
        game::frame();
    }
    game::shut_down();
    host::frame_output_close();
    host::session_reset();
    std::remove(path.c_str());
}

// The frame log's CRC of a flight's picture from the one before it:
// through the blocks that may differ, by the path this CPU has.
void picture_crc_update(benchmark::State& st) {
    set_playing();
    static uint8_t before[top_buffer_size], after[top_buffer_size];
    game::paint_scene(before);
    const game::SceneView was = game::scene_view();
    game::update_flight(0);
    game::paint_scene(after);
    game::PictureBlocks changed;
    game::scene_changes(was, game::scene_view(), &changed);
    const uint32_t crc_before = host::crc32_of(before, top_buffer_size);
    const host::PictureCrcUpdate update = host::picture_crc_path().update;
    for (auto _ : st) {
        benchmark::DoNotOptimize(update(crc_before, before, after, changed));
    }
}

// What the renderer says may have changed from one frame to the next.
void scene_changes(benchmark::State& st) {
    set_playing();
    const game::SceneView was = game::scene_view();
    game::update_flight(0);
    const game::SceneView now = game::scene_view();
    game::PictureBlocks changed;
    for (auto _ : st) {
        game::scene_changes(was, now, &changed);
        benchmark::ClobberMemory();
    }
}

// The frame log's CRC-32 (the one --version names), and zlib's and the
// tables' for comparison: the measurement that chooses it per target.
void crc32_top(benchmark::State& st) {
    set_playing();
    game::paint_scene(copy_source);
    for (auto _ : st) {
        benchmark::DoNotOptimize(host::crc32_of(copy_source, top_buffer_size));
    }
}

void zlib_crc32_top(benchmark::State& st) {
    set_playing();
    game::paint_scene(copy_source);
    for (auto _ : st) {
        benchmark::DoNotOptimize(crc32_z(crc32(0L, Z_NULL, 0), copy_source, top_buffer_size));
    }
}

void table_crc32_top(benchmark::State& st) {
    set_playing();
    game::paint_scene(copy_source);
    for (auto _ : st) {
        benchmark::DoNotOptimize(host::crc32_sliced(copy_source, top_buffer_size));
    }
}

// The CPU as the system names it.
std::string cpu_name() {
    FILE* info = std::fopen("/proc/cpuinfo", "r");
    char text[256];
    std::string name = "unknown CPU";
    while (info != nullptr && std::fgets(text, sizeof text, info) != nullptr) {
        const char* colon = std::strchr(text, ':');
        if (colon != nullptr && (std::strncmp(text, "model name", 10) == 0 || std::strncmp(text, "Model", 5) == 0)) {
            name = colon + 2;
            name.erase(name.find_last_not_of(" \n") + 1);
            break;
        }
    }
    if (info != nullptr) {
        std::fclose(info);
    }
    return name;
}

// How the frame log's CRCs are made here: the update through the changed
// blocks, and the whole picture's where the layout changed.
std::string crc_paths() {
    std::string whole = host::crc32_name();
#if defined(__x86_64__)
    if (whole == "ISA-L") {
        whole += __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") ? " with AVX-512"
                                                                                            : " with PCLMULQDQ";
    }
#endif
    return std::string("update by ") + host::picture_crc_path().name + ", whole pictures by " + whole;
}

// The ratios of frames per second that the frame log and the picture-free
// run are measured by: `of` takes the time of the one, `to` of the other.
struct FpsRatio {
    const char* name;
    const char* of;
    const char* to;
};
const FpsRatio fps_ratios[] = {
    {"frame log / no frame log (window's backend, painted)", "headless frame, frame log",
     "headless frame, window's backend"},
    {"frame log / no picture wanted", "headless frame, frame log", "headless frame, no picture wanted"},
    {"no picture wanted / painted", "headless frame, no picture wanted", "headless frame, window's backend"},
};

// The library's console table, then every measurement as a multiple of the
// copy floor: the median over repetitions when there are several.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    // The names in the order of the table; repetitions may run interleaved.
    RatioReporter(benchmark::BenchmarkReporter* table, std::vector<std::string> order)
        : table_(table), order_(std::move(order)) {}

    bool ReportContext(const Context& context) override { return table_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        table_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            Times& t = times_[run.run_name.str()];
            if (run.run_type == Run::RT_Iteration) {
                t.iterations.push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                t.median = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        table_->Finalize();
        std::ostream& out = table_->GetOutputStream();
        const auto floor = times_.find(copy_floor_name);
        if (floor == times_.end()) {
            return;
        }
        const double floor_us = floor->second.value();
        char line[160];
        out << "\nAs a multiple of the copy floor (median real time):\n";
        for (const std::string& name : order_) {
            const auto found = times_.find(name);
            if (found == times_.end()) {
                continue;  // filtered out, or failed
            }
            const double us = found->second.value();
            std::snprintf(line, sizeof line, "  %-36s %10.3f us  %6.2f x\n", name.c_str(), us, us / floor_us);
            out << line;
        }
        const std::string where = "  (" + cpu_name() + "; CRC " + crc_paths() + ")";
        out << "\nFrames per second, one to the other (the frame log's goal 0.75, the picture-free run's 2):\n";
        for (const FpsRatio& ratio : fps_ratios) {
            const auto of = times_.find(ratio.of);
            const auto to = times_.find(ratio.to);
            if (of == times_.end() || to == times_.end()) {
                continue;
            }
            std::snprintf(line, sizeof line, "  %-52s %6.2f x", ratio.name, to->second.value() / of->second.value());
            out << line << where << "\n";
        }
    }

private:
    struct Times {
        std::vector<double> iterations;
        double median = -1;  // the library's, when it reported one

        double value() const {
            if (median >= 0) {
                return median;
            }
            std::vector<double> v = iterations;
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
    };

    benchmark::BenchmarkReporter* table_;
    std::vector<std::string> order_;
    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    const auto add = [&names](const char* name, auto... function_and_arguments) {
        names.push_back(name);
        benchmark::RegisterBenchmark(name, function_and_arguments...)->Unit(benchmark::kMicrosecond);
    };
    add(copy_floor_name, copy_floor);
    add("draw_scene Title", draw_scene, set_title);
    add("draw_scene Playing", draw_scene, set_playing);
    add("draw_scene SettingsMenu extreme", draw_scene, set_settings_extreme);
    add("reference painter Playing", reference_painter);
    add("update_flight", update_flight);
    add("headless frame, window's backend", headless_frame, Looker::window);
    add("headless frame, no picture wanted", headless_frame, Looker::nobody);
    add("headless frame, frame log", headless_frame, Looker::frame_log);
    add("scene_changes, Playing", scene_changes);
    add("picture CRC update, Playing", picture_crc_update);
    add("crc32_of the top screen", crc32_top);
    add("zlib crc32 of the top screen", zlib_crc32_top);
    add("table CRC-32 of the top screen", table_crc32_top);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The display the flags ask for; only a console table gets the ratios,
    // so that JSON and CSV stay what the library writes.
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    if (dynamic_cast<benchmark::ConsoleReporter*>(display.get()) != nullptr) {
        RatioReporter reporter(display.get(), std::move(names));
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks(display.get());
    }
    benchmark::Shutdown();
    return 0;
}
