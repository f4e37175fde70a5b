// The pause of the desktop window and the page, as the handheld's HOME
// button holds the game: while paused no frame runs and no input reaches
// the game; the clock goes on. For studying a run, a single frame can be
// let through while paused.
#pragma once

namespace host {

class Pause {
public:
    // The pause key: pauses, or resumes a paused game.
    void toggle() {
        paused_ = !paused_;
        step_ = false;
    }
    // Focus lost or minimised: paused until the player resumes.
    void hold() { paused_ = true; }
    bool paused() const { return paused_; }
    // The frame-advance key, while paused: exactly one frame runs.
    void step() { step_ = paused_; }
    // Called before each frame: whether it may run now. Takes up a step.
    bool frame_may_run() {
        if (!paused_) {
            return true;
        }
        const bool once = step_;
        step_ = false;
        return once;
    }

private:
    bool paused_ = false;
    bool step_ = false;
};

}  // namespace host
