// The open window as one record: the state of each of its parts, passed
// down to the functions of the part that need it. The parts' files
// (window_cover.h, window_view.h, window_sizing.h, window_input.h,
// practice.h, window_actions.h, window_events.h, window_loop.h,
// backend_sdl.h) are layered in that order: each calls only ones before
// it, and what a lower part must know of a higher one is state here.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/input/key_latch.h"
#include "host/common/input/pad_pointer.h"
#include "host/common/input/pause.h"
#include "host/common/input/question.h"
#include "host/common/input/stylus.h"
#include "host/common/run/backend.h"
#include "host/common/run/frame_pacer.h"
#include "host/common/run/snapshot.h"
#include "host/desktop/controls_page.h"
#include "host/desktop/overlay.h"
#include "host/desktop/pacing.h"
#include "host/desktop/renderer_view.h"
#include "host/desktop/surface_view.h"
#include "host/desktop/window_config.h"

namespace host {

// A panel of text and the lines it was made of, made anew only when they
// change.
struct PanelSlot {
    std::vector<std::string> lines;
    Panel panel;

    const Panel& of(const std::vector<std::string>& wanted) {
        if (lines != wanted || (panel.w == 0 && !wanted.empty())) {
            lines = wanted;
            panel = text_panel(wanted);
        }
        return panel;
    }
};

// The drawing (window_view.h).
struct View {
    SDL_Window* window = nullptr;
    // Without a GPU the processor draws into the window's surface instead
    // of the renderer: one of the two is open.
    std::unique_ptr<SurfaceView> surface;
    std::unique_ptr<RendererView> renderer;
    const uint8_t* top = nullptr;
    const uint8_t* bottom = nullptr;
    std::string notice;
    int64_t notice_until_ns = 0;
    bool notice_drawn = false;
    PanelSlot centre;
    PanelSlot notice_panel;
    PanelSlot watcher;
    Rect watcher_at{0, 0, 0, 0};  // where the viewer's lines were drawn
};

// The window's size and place (window_sizing.h).
struct Sizing {
    Layout layout = Layout::Stacked;
    Scaling scaling = Scaling::Auto;
    // The player's scale, from the options or a resize by hand; 0 for the
    // largest size that fits.
    int scale = 0;
    Size asked{0, 0};  // the size the program last gave the window
    // Where the window was last seen out of fullscreen.
    bool has_position = false;
    int x = 0, y = 0;
    // Fullscreen made by the window itself, where no window manager does
    // it, and the window's place before.
    bool covering = false;
    SDL_Rect before_cover{0, 0, 0, 0};
    KeptSettings configured;
};

// What reaches the game: the keys, the stylus and the pads; and the
// window's own state of them (window_input.h).
struct Live {
    KeyLatch keyboard;
    Stylus mouse;
    Stylus finger;
    // A press that began on the top screen holds A until it is let go, as
    // a tap there does in the page; it is no stylus meanwhile.
    bool mouse_tapping = false;
    bool finger_tapping = false;
    // The viewer took the press of the left mouse button: it has its drags.
    bool mouse_to_watcher = false;
    SDL_FingerID finger_id = 0;
    bool finger_down = false;
    std::vector<SDL_GameController*> pads;
    PadPointer pointer;
    bool focused = true;
    // The game reads this input: no replay feeds it (any more).
    bool read = false;
    HeldInput last{};
    uint64_t last_clock = 0;
    bool forced = false;
    bool clock_forced = false;
    bool confirm_quit = true;
    bool quitting_start = false;  // the START that answered the question, for the next frame
    int64_t last_motion_ns = 0;
    bool cursor_hidden = false;
};

// The game before a frame, and the input and the clock that frame read.
struct KeptFrame {
    Snapshot before;
    HeldInput input;
    uint64_t clock_ms;
};

// The frames a rewind reaches back: ten seconds of them, a few megabytes.
constexpr size_t rewind_frames = 600;

// Practice's saved states and rewind (practice.h).
struct Practice {
    std::string card_dir;
    bool on = false;
    Snapshot real;             // the game as it was when practice began
    std::string scratch_card;  // the card's copy practice plays on
    bool saved = false;
    Snapshot saved_state;
    std::vector<KeptFrame> ring = std::vector<KeptFrame>(rewind_frames);
    size_t ring_start = 0, ring_count = 0;
    Snapshot before_frame;
    bool flight_was_over = false;
    bool save_asked = false, load_asked = false, leave_asked = false;
};

// The window's own controls and what they hold the game for
// (window_actions.h).
struct Controls {
    Bindings bindings;
    bool pause_on_focus_loss = true;
    bool confirm_quit = true;
    std::string save_dir;        // for the help
    std::string named_pictures;  // what user-dirs.dirs names, read at start-up
    std::string config_file;     // for the controls page
    bool quit = false;
    Pause pause;
    Question question;
    // The key or button being handled: its name, for the question, and
    // whether the game reads the player's input.
    std::string pressed;
    bool live = false;
    bool help_shown = false;
    int help_page = 0;
    bool fast = false;        // the fast-forward key is held
    bool slow = false;        // the slow-motion key is held
    bool rewinding = false;   // the rewind key is held
    std::string best_run;     // for the key that watches it; empty when none is kept
    bool watch_best = false;  // the player asked to watch the best run
};

// The frame loop's pacing (window_loop.h).
struct Loop {
    FramePacer pacer;
    PacingChoice pacing{false, ""};
    int display_hz = 0;
    int fast_forward_rate = 3;
    int slow_motion_percent = 50;
    bool vsync_on = false;  // the drawing waits for the display's refresh now
};

// A viewer over the window (viewer_window.h): while one is set, a key goes
// to it first and goes no further when it takes it, no key reaches the
// game, and its lines show on the bottom screen. The left mouse button
// goes to it first too (pressed: true; dragged: false, at each motion
// while the press it took is held), at an output pixel.
struct WindowWatcher {
    bool (*key)(int32_t keycode);
    std::vector<std::string> (*lines)();
    bool (*pointer)(double ox, double oy, bool pressed);
};

struct Window {
    View view;
    Sizing sizing;
    Live live;
    Practice practice;
    Controls controls;
    ControlsPage page;
    Loop loop;
    const WindowWatcher* watcher = nullptr;  // null for none
    // Where the window's state goes as it closes; empty for nowhere.
    std::string state_file;
};

}  // namespace host
