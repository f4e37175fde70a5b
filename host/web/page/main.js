// The page around the game: loads glimby-pixel.js in the one tab that runs
// the game, passes it the page's input and shows how a run ended.
//
//   index.html                    play; the highscore is kept in the browser
//   index.html?replay=URL         watch the replay at URL at the game's pace
//   index.html?replay=URL&fast    run it as fast as the browser can
//   index.html#run=DATA           a share link: the run in the viewer
//                                 (share.js, viewer.js); &fast as above;
//                                 the game reads the hash as it is
//   index.html?steps=DATE         for tests: no frame runs by itself and the
//                                 game's clock stands at DATE (ms since
//                                 1970; &ticking: goes on from there by
//                                 1000 / 60 ms a frame, a live clock that
//                                 the leaderboard ranks);
//                                 window.glimbySteps runs frames (in
//                                 the viewer: of its first pass, of its
//                                 frame log, then of watching)
//
// After a replay or a linked run, window.glimbyFrameLog holds its frame log
// (the format of the native --frame-log), and <html data-state> says where
// the page is: loading, waiting (the game runs in another tab), running,
// ended, elsewhere (the game moved to another tab) or failed. The game's
// frame, as it drew it, is on the hidden canvas #frame; #screens shows it.

import {cardPath, mountCard} from './card.js';
import {helpRows, pageActions, pollGamepads, pressKey, session, showPaused, showQuestion} from './input.js';
import {claimGame, playHereAfterReload} from './one_tab.js';
import {showFrame, showPointer} from './screens.js';
import {keepRun} from './share.js';
import {button, closeHelp, fillHelp, notKept, playLink, reloadButton, setState, showBanner, showConsoleText,
        showNotice, state} from './ui.js';
import {watchForUpdates} from './updates.js';
import {showViewer, startViewer} from './viewer.js';
import {nameActionKeys} from './tools.js';

const params = new URLSearchParams(location.search);
const picked = 'picked';  // ?replay=picked: the file chosen on this page
const stepping = params.has('steps');
let letGo = () => {};  // gives up this tab's claim on the game
let linked = false;  // whether the address holds a share link

// Whether a flight is on, as the game tells it.
const inFlight = () => session.game !== null && session.game._glimby_in_flight() !== 0;
const betweenFlightWaiters = [];

// What the game calls (backend_web.cpp, main.cpp).
const page = {
  show: showFrame,
  pointer: showPointer,
  paused: showPaused,
  question: showQuestion,
  // What only the page can do, when the game decides it.
  act: name => pageActions[name]?.(),
  consoleText(text) {
    showConsoleText(text);
    if (!inFlight()) {
      betweenFlightWaiters.splice(0).forEach(action => action());
    }
  },
  noStorage() {
    notKept('the highscore');
  },
  frameLog(text) {
    window.glimbyFrameLog = text;
  },
  run: (kind, text, score) => keepRun(kind, text, score, session.game),
  viewer: showViewer,
  ended() {
    setState('ended');
    session.stopped = true;
    Promise.resolve(session.game?.cardWritten?.()).then(letGo);
    if (params.has('replay') || linked) {
      const save = document.createElement('a');
      save.textContent = 'Save the frame log';
      save.download = 'frame.log';
      save.href = URL.createObjectURL(new Blob([window.glimbyFrameLog || ''], {type: 'text/plain'}));
      showNotice('The replay has ended.', [save, playLink()]);
    } else {
      showNotice('The game has ended.', [button('Play again', () => location.reload())]);
    }
  },
  error(message) {
    setState('failed');
    showNotice(message, [playLink()]);
  },
};

// A fault of what the page was asked for, said as it is.
class RequestError extends Error {}

// What went wrong, in plain words, and a way on.
const failed = message => {
  if (state() === 'failed') {
    return;
  }
  setState('failed');
  session.stopped = true;
  const text = /fetch|wasm|glimby-pixel\.js|load/i.test(message)
    ? 'The game\'s files could not be loaded. Check the network connection, or that the whole folder is ' +
      'served, and reload.'
    : 'The game stopped because of an internal fault. Reload the page to play again.';
  console.error(`glimby-pixel: ${message}`);
  showNotice(text, [reloadButton()]);
};

// --- the display refresh: the gamepads are read, then the game runs the
// frames due (it keeps its own clock)

const refresh = time => {
  if (session.game && !session.stopped) {
    pollGamepads();
    session.game._glimby_refresh(time);
  }
  requestAnimationFrame(refresh);
};

// Stepping, for tests: frames run only when asked, so that a test advances
// the game by frames, whatever the machine's speed.
const steps = {
  // Runs `count` frames with the named keys (the keyboard's names) held
  // through them: the frames run (held ones not), -1 once the game ended.
  run(count, keys = []) {
    if (!session.game || session.stopped) {
      return -1;
    }
    keys.forEach(key => pressKey(key, true));
    pollGamepads();
    const frames = session.game._glimby_steps(count);
    keys.forEach(key => pressKey(key, false));
    return frames;
  },
  // Settles once every save so far is written back (or dropped).
  saved: () => Promise.resolve(session.game?.cardWritten?.()),
  // A display refresh at `time` (ms): the frames the page ran in it.
  refresh(time) {
    if (!session.game || session.stopped) {
      return -1;
    }
    pollGamepads();
    return session.game._glimby_refresh(time);
  },
};

// --- what the page was asked for

const replayContents = async () => {
  const source = params.get('replay');
  if (source === picked) {
    let text = null;
    try {
      text = sessionStorage.getItem('glimby-replay');
    } catch (blocked) {
      throw new RequestError('This browser keeps no storage for the page, so a chosen replay cannot be opened; ' +
                             'open it by its address instead (index.html?replay=URL).');
    }
    if (text === null) {
      throw new RequestError('The chosen replay is no longer there; choose it again.');
    }
    return text;
  }
  let response;
  try {
    response = await fetch(source);
  } catch (offline) {
    throw new RequestError(`${source}: cannot load the replay; check the network connection.`);
  }
  if (!response.ok) {
    throw new RequestError(`${source}: cannot load the replay (${response.status} ${response.statusText})`);
  }
  // The file's bytes as they are: read as text, bytes that are no UTF-8
  // would change, and with them the length of their line.
  return new Uint8Array(await response.arrayBuffer());
};

const endHere = async () => {
  session.stopped = true;
  setState('elsewhere');
  closeHelp();
  await session.game?.cardWritten?.();
  showNotice('The game is now open in another tab.', [button('Play here', playHereAfterReload)]);
};

const loadScript = src => new Promise((resolve, reject) => {
  const script = document.createElement('script');
  script.src = src;
  script.onload = resolve;
  script.onerror = () => reject(new Error(`${src} could not be loaded`));
  document.head.appendChild(script);
});

const start = async () => {
  setState('loading');
  const args = [];
  let replay = null;
  let replayPath = '/replay.txt';
  linked = location.hash.startsWith('#run=');
  if (linked) {
    // The hash as it is, in a file: a link may be longer than arguments go.
    replay = location.hash;
    replayPath = '/link.txt';
    args.push('--link', replayPath);
  } else if (params.has('replay')) {
    replay = await replayContents();
    args.push('--replay', replayPath);
    if (params.has('fast')) {
      args.push('--fast');
    }
  } else {
    letGo = await claimGame(endHere);
  }
  if (stepping) {
    args.push('--date', String(Math.max(0, Math.floor(Number(params.get('steps')) || 0))));
    if (params.has('ticking')) {
      args.push('--ticking');
    }
  }
  await loadScript('glimby-pixel.js');
  const module = await createGlimby({page, onAbort: what => failed(String(what))});
  if (replay !== null) {
    module.FS.writeFile(replayPath, replay);
  } else if (await mountCard(module, cardPath, () => showBanner(
    'storage', 'The highscore could not be kept: this browser refused to store it.'))) {
    args.push('--card', cardPath);
  } else {
    page.noStorage();
  }
  session.game = module;
  fillHelp(helpRows());
  nameActionKeys();
  setState('running');
  module.callMain(args);
  session.watching = module._glimby_watching() !== 0;
  if (session.watching && state() !== 'failed') {
    startViewer(module);
  }
  if (stepping) {
    window.glimbySteps = steps;
  } else {
    requestAnimationFrame(refresh);
  }
};

// Anything thrown from the game once it runs (a trap in its code, say)
// leaves it stopped: say so rather than show a frozen frame.
const uncaught = message => {
  if (session.game && !session.stopped) {
    failed(message);
  }
};
window.addEventListener('error', event => uncaught(event.message));
window.addEventListener('unhandledrejection', event => uncaught(String(event.reason?.message ?? event.reason)));

start().catch(error => {
  if (error instanceof RequestError) {
    page.error(error.message);
  } else {
    failed(error.message || String(error));
  }
});

// A reload for a new build waits for the save of the flight that ended.
const reload = () => Promise.resolve(session.game?.cardWritten?.()).then(() => location.reload());
// A share link pasted into this tab changes only the address's hash: the
// page starts again with it, as if opened anew (and without it, the game).
window.addEventListener('hashchange', () => {
  if (location.hash.startsWith('#run=') || linked) {
    reload();
  }
});
watchForUpdates({
  reloadNow: () => !inFlight() && (reload(), true),
  reloadAfterFlight: () => betweenFlightWaiters.push(reload),
});
