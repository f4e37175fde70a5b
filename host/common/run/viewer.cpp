/*
 * Plays a replay with seeking by running the game itself from a tape and restoring snapshots to go
 * back. open loads the tape and takes the snapshot before frame 1; repeated calls to prepare then
 * run it through once, to find its length and collect a snapshot every snapshot_every frames. From
 * then on moves and playback go through run_to, which runs frames until position_ reaches the
 * target. log_frames makes a separate pass in slices and puts the viewer back after each.
 */
#include "host/common/run/viewer.h"

#include <algorithm>
#include <cstdio>

#include "host/common/files/stop_request.h"
#include "host/common/output/frame_output.h"
#include "host/common/run/frame_pacer.h"
#include "host/common/run/session.h"
#include "platform/port.h"
#include "platform/screens.h"

namespace host {

namespace {

// A whole-number ratio, so that advance can scale nanoseconds without floating point.
struct Speed {
    int64_t times, per;  // times/per the game's pace
    const char* name;
};
// Kept from slowest to fastest, as faster and slower move one entry along and stop at the ends.
constexpr Speed speeds[] = {{1, 4, "0.25x"}, {1, 2, "0.5x"}, {1, 1, "1x"}, {2, 1, "2x"}, {4, 1, "4x"}, {8, 1, "8x"}};
constexpr int speed_count = sizeof speeds / sizeof speeds[0];
// A window held for a while owes no pile of frames when it goes on.
constexpr int64_t most_frames_owed = 32;

// m:ss.cc of the game's time at the start of frame n (from 1).
std::string time_of(uint64_t n) {
    // Frame n starts after n - 1 periods: frame 61 starts at about 1.0028 s, which gives 100
    // centiseconds and the text 0:01.00.
    const uint64_t centiseconds = static_cast<uint64_t>(frame_offset_ns(n > 0 ? n - 1 : 0)) / 10000000;
    char text[40];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(centiseconds / 6000),
                  static_cast<unsigned long long>(centiseconds / 100 % 60),
                  static_cast<unsigned long long>(centiseconds % 100));
    return text;
}

// The viewer's hosts show the frame on display themselves, when it
// changed; the tape is the only input.
const Backend shows_nothing = {nullptr, nullptr, nullptr};

}  // namespace

bool Viewer::open(ReplayReader* reader, const std::string& name, Error* error) {
    if (!run_.open_tape(reader, name, error)) {
        return false;
    }
    run_.start(&shows_nothing);
    snapshots_.emplace_back();
    run_.snapshot(&snapshots_.back());
    return true;
}

void Viewer::take_display() {
    const OnDisplay shown = session_on_display();
    position_ = shown.frame;
    top_ = shown.top;
    bottom_ = shown.bottom;
}

bool Viewer::prepare(uint64_t most) {
    if (!run_.holds_session()) {
        return prepared_;
    }
    // The first pass keeps snapshots only: it paints no picture.
    session_show_from(UINT64_MAX);
    for (uint64_t i = 0; i < most && !prepared_ && stop_signal() == 0; i++) {
        // Snapshot k is the state after k * snapshot_every frames, and the vector's size is the
        // next k to take. run_from_snapshot relies on this spacing to find a snapshot by division.
        if (position_ == snapshots_.size() * snapshot_every) {
            snapshots_.emplace_back();
            run_.snapshot(&snapshots_.back());
        }
        // The run ends with its input, or where START ended it.
        const bool ran = run_.frame();
        take_display();
        // A stop request also makes frame return false, but then the length is not known, so the
        // viewer stays unprepared. The display was taken first so that a last frame ended by START
        // is counted in frames_.
        if (!ran && stop_signal() == 0) {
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
    if (!prepared_ || logged() || !run_.holds_session()) {
        return logged();
    }
    // Where the viewer is: the game, the tape and the picture, which the
    // logged frames paint over.
    Snapshot here;
    run_.snapshot(&here);
    const uint64_t position_here = position_;
    held_top_.assign(top_, top_ + platform::top_buffer_size);
    held_bottom_.assign(bottom_, bottom_ + static_cast<size_t>(platform::bottom_width) * platform::bottom_height * 3);

    // Each slice goes on from the state the last one ended in; the first starts before frame 1.
    // Frames are taken off the side branch only for the run_to below, so each reaches the frame
    // log once, whatever the viewer has shown.
    run_.restore(logged_ == 0 ? snapshots_[0] : log_from_);
    position_ = logged_;
    session_aside(false);
    run_to(std::min(frames_, logged_ + most));
    session_aside(true);
    frame_log_flush();  // the viewer paints the buffers again
    logged_ = position_;
    run_.snapshot(&log_from_);

    run_.restore(here);
    position_ = position_here;
    // Restoring the game does not bring back the pixels the logged frames painted over, so the
    // display uses the copies until take_display next runs.
    top_ = held_top_.data();
    bottom_ = held_bottom_.data();
    return logged();
}

void Viewer::run_to(uint64_t frame) {
    session_show_from(frame);
    bool ran = true;
    while (position_ < frame && ran) {
        // START ends the run in a frame it presents; a stop, in none.
        ran = run_.frame();
        if (session_on_display().frame != position_) {
            take_display();
        }
    }
}

void Viewer::seek(uint64_t frame) {
    if (frames_ == 0 || !run_.holds_session()) {
        return;
    }
    frame = std::clamp<uint64_t>(frame, 1, frames_);
    owed_ns_ = 0;
    if (frame == position_) {
        return;
    }
    // Going forward a short way runs on from here; going back, or further ahead, starts from a
    // snapshot.
    if (frame > position_ && frame - position_ <= snapshot_every) {
        run_to(frame);
        return;
    }
    run_from_snapshot(frame);
}

void Viewer::run_from_snapshot(uint64_t frame) {
    // Picks the last snapshot strictly before the frame, so at least one frame runs and its
    // picture gets painted. Frame snapshot_every uses snapshot 0, and the frame after it uses
    // snapshot 1.
    const uint64_t nearest = (frame - 1) / snapshot_every;
    run_.restore(snapshots_[nearest]);
    position_ = nearest * snapshot_every;
    run_to(frame);
}

void Viewer::step(int64_t frames) {
    const int64_t to = static_cast<int64_t>(position_) + frames;
    // Limited while still signed: from frame 3, a step of -10 gives -7 and goes to frame 1, where
    // a bare cast would wrap to a huge number and land on the last frame.
    seek(to < 1 ? 1 : static_cast<uint64_t>(to));
}

void Viewer::skip_seconds(int seconds) {
    // Multiplied before dividing, and rounded toward zero: 5 seconds are 299 frames, and -5
    // seconds are -299.
    const int64_t frames = static_cast<int64_t>(seconds) * static_cast<int64_t>(display_rate_numerator) /
                           static_cast<int64_t>(display_rate_denominator);
    step(frames);
}

void Viewer::seek_tenth(int tenth) {
    if (frames_ > 0) {
        // Tenth 0 is the first frame and 10 the last; with 601 frames, tenth 5 is frame 301.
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
    if (!playing_ || elapsed_ns <= 0 || !run_.holds_session()) {
        return;
    }
    const Speed& speed = speeds[speed_index_];
    const int64_t period = frame_offset_ns(1);
    // Time short of a whole frame is carried to the next call. At 2x, 20 ms elapsed owes 40 ms:
    // two frames of about 16.7 ms run and about 6.6 ms stay owed.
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
        return "playing the run through: " + std::to_string(run_.tape().frames() > 0 ? position_ * 100 / run_.tape().frames() : 0) +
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
    // Positions count from 1, the tape's frames from 0.
    run_.tape().frame(position_ - 1, &held, &clock);
    std::string input = format_replay_line(ReplayLine{held, false, 0, 1});
    input.pop_back();  // its line feed
    return line + "  " + input;
}

}  // namespace host
