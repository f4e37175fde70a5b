// The web page in Chromium, Firefox ESR and WebKitGTK, stepped frame by
// frame: playing with keys, taps and a gamepad, START that asks first, the
// pause and the help, the keyboard on the page's controls, the highscore
// kept and never lowered (by a second tab, without Web Locks, over damaged
// or cleared storage), the screens on the viewports players use, the pace
// the page decides at each display refresh, the start with no network and
// new builds, accessibility (axe-core), a replay whose frame log matches
// the native headless run of the same replay; share links, "Share this
// run", the best run kept and the viewer; and the leaderboard's Scores and
// "Submit this run" against the real glimby-pixel-server.
//
//   node web_test.mjs SITE_DIR NATIVE_BINARY
//
// SITE_DIR is the folder `make web` serves (build-web/site), NATIVE_BINARY
// build/glimby-pixel. The browsers are Debian's, found on PATH; the page is
// served from this process.
import './harness.mjs';
import './play.test.mjs';
import './controls.test.mjs';
import './storage.test.mjs';
import './layout.test.mjs';
import './pacing.test.mjs';
import './offline.test.mjs';
import './webkit.test.mjs';
import './share.test.mjs';
import './scores.test.mjs';
