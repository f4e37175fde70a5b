#include "host/common/run/viewer.h"

#include <algorithm>
#include <cstdio>

#include "game/frame_loop.h"
#include "host/common/output/frame_output.h"
#include "host/common/run/frame_pacer.h"
#include "platform/port.h"
#include "platform/screens.h"

namespace host {

namespace {

struct Speed {
    int64_t times, per;  // times/per the game's pace
    const char* name;
};
constexpr Speed speeds[] = {{1, 4, "0.25x"}, {1, 2, "0.5x"}, {1, 1, "1x"}, {2, 1, "2x"}, {4, 1, "4x"}, {8, 1, "8x"}};
constexpr int speed_count = sizeof speeds / sizeof speeds[0];
// A window held for a while owes no pile of frames when it goes on.
constexpr int64_t most_frames_owed = 32;

// m:ss.cc of the game's time at the start of frame n (from 1).
std::string time_of(uint64_t n) {
    const uint64_t centiseconds = static_cast<uint64_t>(frame_offset_ns(n > 0 ? n - 1 : 0)) / 10000000;
    char text[40];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(centiseconds / 6000),
                  static_cast<unsigned long long>(centiseconds / 100 % 60),
                  static_cast<unsigned long long>(centiseconds % 100));
    return text;
}

}  // namespace

// The platform's port while a viewer is open: the tape's input and clock,
// and the frames presented kept for display.
struct ViewerPort {
    static Viewer* viewer;

    static void present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
        viewer->position_ = frame;
        viewer->top_ = top;
        viewer->bottom_ = bottom_rgb;
        if (viewer->logging_) {
            frame_output_present(frame, top, bottom_rgb);
        }
    }
    static bool running() { return true; }
    static void read_input(HeldInput* held) {
        uint64_t clock = 0;
        viewer->tape_.frame(viewer->next_input_++, held, &clock);
        frame_clock = clock;
    }
    static uint64_t clock_ms() { return frame_clock; }
    static bool picture_wanted() { return viewer->logging_ || viewer->position_ + 1 >= viewer->shown_from_; }

    static uint64_t frame_clock;
    static constexpr platform::Port port = {present, running, read_input, clock_ms, picture_wanted};
};

Viewer* ViewerPort::viewer = nullptr;
uint64_t ViewerPort::frame_clock = 0;

Viewer::~Viewer() {
    if (started_) {
        game::shut_down();
        platform::platform_reset();
        ViewerPort::viewer = nullptr;
    }
}

bool Viewer::open(ReplayReader* reader, const std::string& name, Error* error) {
    if (!tape_.load(reader, name, error)) {
        error->located = true;
        return false;
    }
    // No card: nothing the run does is saved anywhere.
    platform::platform_reset();
    platform::sd_set_directory("");
    use_start_highscore(*reader);
    ViewerPort::viewer = this;
    platform::set_port(&ViewerPort::port);
    game::start();
    started_ = true;
    return true;
}

bool Viewer::prepare(uint64_t most) {
    // The first pass keeps snapshots only: it paints no picture.
    shown_from_ = UINT64_MAX;
    for (uint64_t i = 0; i < most && !prepared_; i++) {
        if (next_input_ % snapshot_every == 0) {
            snapshots_.emplace_back();
            take_snapshot(&snapshots_.back());
        }
        // The run ends with its input, or where START ended it.
        if (next_input_ == tape_.frames() || !game::frame()) {
            prepared_ = true;
            frames_ = position_;
            if (frames_ > 0) {
                run_from_snapshot(1);
            }
            playing_ = frames_ > 0;
        }
    }
    return prepared_;
}

bool Viewer::log_frames(uint64_t most) {
    if (!prepared_ || logged()) {
        return prepared_;
    }
    // Where the viewer is: the game, the tape and the picture, which the
    // logged frames paint over.
    Snapshot here;
    take_snapshot(&here);
    const uint64_t input_here = next_input_;
    const uint64_t position_here = position_;
    held_top_.assign(top_, top_ + platform::top_buffer_size);
    held_bottom_.assign(bottom_, bottom_ + static_cast<size_t>(platform::bottom_width) * platform::bottom_height * 3);

    restore_snapshot(logged_ == 0 ? snapshots_[0] : log_from_);
    next_input_ = position_ = logged_;
    logging_ = true;
    run_to(std::min(frames_, logged_ + most));
    logging_ = false;
    frame_log_flush();  // the viewer paints the buffers again
    logged_ = position_;
    take_snapshot(&log_from_);

    restore_snapshot(here);
    next_input_ = input_here;
    position_ = position_here;
    top_ = held_top_.data();
    bottom_ = held_bottom_.data();
    return logged();
}

void Viewer::run_to(uint64_t frame) {
    shown_from_ = frame;
    while (position_ < frame) {
        game::frame();
    }
}

void Viewer::seek(uint64_t frame) {
    if (frames_ == 0) {
        return;
    }
    frame = std::clamp<uint64_t>(frame, 1, frames_);
    owed_ns_ = 0;
    if (frame == position_) {
        return;
    }
    if (frame > position_ && frame - position_ <= snapshot_every) {
        run_to(frame);
        return;
    }
    run_from_snapshot(frame);
}

void Viewer::run_from_snapshot(uint64_t frame) {
    const uint64_t nearest = (frame - 1) / snapshot_every;
    restore_snapshot(snapshots_[nearest]);
    next_input_ = nearest * snapshot_every;
    position_ = next_input_;
    run_to(frame);
}

void Viewer::step(int64_t frames) {
    const int64_t to = static_cast<int64_t>(position_) + frames;
    seek(to < 1 ? 1 : static_cast<uint64_t>(to));
}

void Viewer::skip_seconds(int seconds) {
    const int64_t frames = static_cast<int64_t>(seconds) * static_cast<int64_t>(display_rate_numerator) /
                           static_cast<int64_t>(display_rate_denominator);
    step(frames);
}

void Viewer::seek_tenth(int tenth) {
    if (frames_ > 0) {
        seek(1 + (frames_ - 1) * static_cast<uint64_t>(std::clamp(tenth, 0, 10)) / 10);
    }
}

void Viewer::toggle_play() {
    // Play at the end starts again from the first frame.
    if (!playing_ && position_ == frames_) {
        seek(1);
    }
    playing_ = !playing_ && frames_ > 0;
    owed_ns_ = 0;
}

void Viewer::faster() { speed_index_ = std::min(speed_index_ + 1, speed_count - 1); }

void Viewer::slower() { speed_index_ = std::max(speed_index_ - 1, 0); }

double Viewer::speed() const {
    return static_cast<double>(speeds[speed_index_].times) / static_cast<double>(speeds[speed_index_].per);
}

void Viewer::advance(int64_t elapsed_ns) {
    if (!playing_ || elapsed_ns <= 0) {
        return;
    }
    const Speed& speed = speeds[speed_index_];
    const int64_t period = frame_offset_ns(1);
    owed_ns_ = std::min(owed_ns_ + elapsed_ns * speed.times / speed.per, most_frames_owed * period);
    const uint64_t due = static_cast<uint64_t>(owed_ns_ / period);
    owed_ns_ -= static_cast<int64_t>(due) * period;
    run_to(std::min(position_ + due, frames_));
    if (position_ == frames_) {
        playing_ = false;
    }
}

std::string Viewer::status_line() const {
    if (!prepared_) {
        return "playing the run through: " + std::to_string(tape_.frames() > 0 ? position_ * 100 / tape_.frames() : 0) +
               "%";
    }
    if (frames_ == 0) {
        return "no frames in this run";
    }
    std::string line = "frame " + std::to_string(position_) + " of " + std::to_string(frames_) + "  " +
                       time_of(position_) + " of " + time_of(frames_) + "  " + speeds[speed_index_].name;
    if (!playing_) {
        line += "  paused";
    }
    HeldInput held{};
    uint64_t clock = 0;
    tape_.frame(position_ - 1, &held, &clock);
    std::string input = format_replay_line(ReplayLine{held, false, 0, 1});
    input.pop_back();  // its line feed
    return line + "  " + input;
}

}  // namespace host
