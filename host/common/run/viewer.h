// The viewer of a recorded run, for the window and the page: the run is
// played through once while a snapshot is kept every few hundred frames;
// from then on any frame is reached by restoring the nearest snapshot at or
// before it and running forward, so that a seek anywhere in an hour's run
// costs a few hundred frames. It plays and pauses, steps, seeks and runs at
// a quarter to eight times the game's pace. The run's frame log, for a host
// that wants one, is made after the first pass, in slices between what the
// viewer shows: its CRCs would cost the first pass most of its time.
//
// Watching never touches the player's card: the run plays on no card at
// all (a highscore it sets is not saved; it plays the same as on an empty
// card). Its input is the replay's only: the viewer takes no game input.
// The viewer drives the game as a Run in its watching mode, through the
// session every run goes through. One session at a time: once another run
// took the session (or it was reset), the viewer runs no frame of it again
// and stays on the frame it showed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/files/report.h"
#include "host/common/replay/replay.h"
#include "host/common/run/run.h"
#include "host/common/run/snapshot.h"

namespace host {

class Viewer {
public:
    // Frames between two snapshots.
    static constexpr uint64_t snapshot_every = 256;

    Viewer() = default;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Reads the opened replay whole and starts the game over it. False with
    // one line in *error (the run too long, the file changed as it was read).
    bool open(ReplayReader* reader, const std::string& name, Error* error);
    // The first pass: runs up to `most` frames of it, keeping snapshots.
    // True once the run has been played through; the viewer is then on its
    // first frame, playing at 1x.
    bool prepare(uint64_t most);
    bool prepared() const { return prepared_; }
    // Once prepared: presents the run's next `most` frames, from its first,
    // to the frame output (a frame log open there gets the run's, as a
    // straight run writes it), and leaves the viewer showing what it showed.
    // True once every frame has been.
    bool log_frames(uint64_t most);
    uint64_t frames_logged() const { return logged_; }
    bool logged() const { return prepared_ && logged_ == frames_; }

    // The run's frames (known once prepared: a START ends it early) and the
    // one on display, from 1; 0 before the first.
    uint64_t frames() const { return frames_; }
    uint64_t position() const { return position_; }
    // What is on display: the top buffer and the bottom image, as presented;
    // null before the first frame.
    const uint8_t* top() const { return top_; }
    const uint8_t* bottom() const { return bottom_; }

    // Shows the frame, clamped to the run.
    void seek(uint64_t frame);
    // Forward or back by frames; by the game's seconds.
    void step(int64_t frames);
    void skip_seconds(int seconds);
    // Tenths of the run: 0 is its first frame, 10 its last.
    void seek_tenth(int tenth);

    bool playing() const { return playing_; }
    void toggle_play();
    // 0.25x, 0.5x, 1x, 2x, 4x or 8x the game's pace.
    void faster();
    void slower();
    double speed() const;
    // Called with the time since the last call: while playing, runs the
    // frames that came due at the speed, and stops at the run's end.
    void advance(int64_t elapsed_ns);

    // The frame number, the time, the speed and what the frame holds:
    //   "frame 600 of 3600  0:10.01 of 1:00.21  1x  A touch=120,80"
    // with "paused" after the speed while paused, and "-" for nothing held.
    std::string status_line() const;

private:
    // Runs frames until `frame` is on display; only its picture is painted.
    void run_to(uint64_t frame);
    // Back to the snapshot nearest before `frame`, then on to it.
    void run_from_snapshot(uint64_t frame);
    // What the session has on display, as the viewer's.
    void take_display();

    Run run_{Run::Mode::Watch};
    std::vector<Snapshot> snapshots_;  // snapshots_[i]: before frame i * snapshot_every + 1
    bool prepared_ = false;
    uint64_t logged_ = 0;  // frames presented to the frame output so far
    Snapshot log_from_;    // the game after frame logged_
    // What was on display while frames are logged: the top buffer and the
    // bottom image, as presented.
    std::vector<uint8_t> held_top_, held_bottom_;
    uint64_t frames_ = 0;
    uint64_t position_ = 0;
    const uint8_t* top_ = nullptr;
    const uint8_t* bottom_ = nullptr;
    bool playing_ = false;
    int speed_index_ = 2;
    int64_t owed_ns_ = 0;  // game time played but not yet shown
};

}  // namespace host
