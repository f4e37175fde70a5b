// The player's input: keys by their name, the touch buttons, the pointer on
// the screens (the top screen is A, the bottom one the stylus) and the
// gamepads. START asks first, as the window does: the game (backend_web.cpp)
// decides whether a press asks or answers and says what to show.

import {closeHelp, helpShown, noticeShown, openHelp} from './ui.js';
import {pointOf} from './screens.js';

const startKey = 'Enter';
const padStartIndex = 9;
const padStartName = 'start';  // SDL's name for the button, as the window says
const quitAsk = document.getElementById('quit-ask');
const quitText = document.getElementById('quit-text');

// What is running: {game, stopped, watching}, filled by the start-up code.
// The viewer's run (watching) takes no game input.
export const session = {game: null, stopped: false, watching: false};
const live = () => session.game !== null && !session.stopped && !session.watching;

// Hands the game a key's or button's name; false for none it could take.
const nameKey = name => {
  if (!live() || name.length >= 32 || !/^[\x20-\x7e]+$/.test(name)) {
    return false;
  }
  const game = session.game;
  const at = game._glimby_key_name();
  for (let i = 0; i < name.length; i++) {
    game.HEAPU8[at + i] = name.charCodeAt(i);
  }
  game.HEAPU8[at + name.length] = 0;
  return true;
};

// Whether the name is one of the game's keys (or a pause key).
const sendKey = (name, down) => nameKey(name) && session.game._glimby_key(down ? 1 : 0) !== 0;

const paused = () => live() && session.game._glimby_paused() !== 0;
export const togglePause = () => {
  if (live()) {
    session.game._glimby_pause_toggle();
  }
};
// Pauses a running game; what lets it go on again, if it paused it.
export const pauseGame = () => {
  if (!live() || paused() || quitAsk.classList.contains('shown')) {
    return null;
  }
  togglePause();
  return () => {
    if (live() && paused()) {
      togglePause();
    }
  };
};

// Called by the game when it is held or goes on.
export const showPaused = isPaused => {
  document.documentElement.classList.toggle('paused', isPaused);
  if (!isPaused) {
    quitAsk.classList.remove('shown');
  }
};

const quit = () => {
  quitAsk.classList.remove('shown');
  if (live()) {
    session.game._glimby_quit();
  }
};
// A press of START by the player, on the key or button of that name.
const pressStart = name => {
  if (!nameKey(name)) {
    return;
  }
  const question = session.game._glimby_start();
  if (question === 0) {
    quitAsk.classList.remove('shown');
    return;
  }
  quitText.textContent = session.game.UTF8ToString(question);
  quitAsk.classList.add('shown');
};
document.getElementById('quit-button').addEventListener('click', quit);

// Names given by a test in stepping mode go the way of the keyboard.
export const pressKey = (name, down) => {
  if (name === startKey) {
    if (down) {
      pressStart(name);
    }
    return true;
  }
  return sendKey(name, down);
};

// --- the keyboard

// Enter and Space on a focused control press it, as anywhere on the web.
const pressesControl = event =>
  (event.key === 'Enter' || event.key === ' ') &&
  event.target instanceof Element && event.target.closest('button, a, input, select, textarea, label, summary') !== null;

// A button keeps the focus only when the player moved to it from the
// keyboard, and then only until the next game key: used by pointer or
// touch (or given the focus back by a dialog the pointer closed), it lets
// it go, so that Space and Enter stay the game's. In a dialog the focus
// stays, as the dialog's keys are its own.
let fromKeyboard = false;
window.addEventListener('keydown', () => { fromKeyboard = true; }, true);
window.addEventListener('pointerdown', () => { fromKeyboard = false; }, true);
const heldButton = () => {
  const focused = document.activeElement;
  return focused instanceof HTMLButtonElement && focused.closest('dialog') === null ? focused : null;
};
document.addEventListener('focusin', () => {
  if (!fromKeyboard) {
    heldButton()?.blur();
  }
});

const gameKeys = new Set();
const passKey = (event, down) => {
  // Shortcuts of the browser stay the browser's.
  if (event.ctrlKey || event.metaKey || event.altKey) {
    return;
  }
  if (event.key === 'F1') {
    event.preventDefault();
    if (down) {
      helpShown() ? closeHelp() : openHelp(pauseGame);
    }
    return;
  }
  // The dialogs handle their own keys (Escape closes the help).
  if (helpShown() || noticeShown() || pressesControl(event)) {
    return;
  }
  const name = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  // A held key's repeats are no new presses (and would toggle the pause).
  if (event.repeat ? gameKeys.has(name) : pressKey(name, down)) {
    gameKeys.add(name);
    event.preventDefault();
    if (down) {
      heldButton()?.blur();
    }
  }
};
window.addEventListener('keydown', event => passKey(event, true));
window.addEventListener('keyup', event => passKey(event, false));

// --- the touch buttons: held while a finger is on them

for (const key of document.querySelectorAll('.keys button')) {
  const release = () => {
    key.classList.remove('pressed');
    pressKey(key.dataset.key, false);
  };
  key.addEventListener('pointerdown', event => {
    event.preventDefault();
    key.setPointerCapture(event.pointerId);
    key.classList.add('pressed');
    // The question names the button, not the key it stands for.
    key.dataset.key === startKey ? pressStart(key.textContent) : pressKey(key.dataset.key, true);
  });
  key.addEventListener('pointerup', release);
  key.addEventListener('pointercancel', release);
  key.addEventListener('contextmenu', event => event.preventDefault());
}

// --- the pointer on the screens: the first one down is the stylus on the
// bottom screen, or A on the top one; a finger on a button meanwhile is
// neither

const screens = document.getElementById('screens');
let pointer = null;  // {id, top}
screens.addEventListener('pointerdown', event => {
  event.preventDefault();
  if (!live() || pointer !== null) {
    return;
  }
  const at = pointOf(event);
  pointer = {id: event.pointerId, top: at.top};
  screens.setPointerCapture(event.pointerId);
  if (at.top) {
    session.game._glimby_top_tap(1);
  } else {
    session.game._glimby_pointer_down(at.x, at.y);
  }
});
screens.addEventListener('pointermove', event => {
  if (live() && pointer?.id === event.pointerId && !pointer.top) {
    const at = pointOf(event);
    if (!at.top) {
      session.game._glimby_pointer_move(at.x, at.y);
    }
  }
});
for (const type of ['pointerup', 'pointercancel']) {
  screens.addEventListener(type, event => {
    if (pointer?.id !== event.pointerId) {
      return;
    }
    const top = pointer.top;
    pointer = null;
    if (session.game) {
      top ? session.game._glimby_top_tap(0) : session.game._glimby_pointer_up();
    }
  });
}
screens.addEventListener('contextmenu', event => event.preventDefault());
window.addEventListener('blur', () => session.game?._glimby_release_all());

// --- gamepads, read at every display refresh; their Start asks first too

const padStartHeld = [false, false, false, false];
export const pollGamepads = () => {
  if (!navigator.getGamepads || !live()) {
    return;
  }
  const pads = navigator.getGamepads();
  for (let i = 0; i < 4; i++) {
    const pad = pads[i];
    if (!pad || !pad.connected || pad.mapping !== 'standard') {
      padStartHeld[i] = false;
      session.game._glimby_gamepad(i, 0, 0, 0, 0, 0, 0, 0);
      continue;
    }
    let buttons = 0;
    pad.buttons.slice(0, 17).forEach((b, index) => { if (b.pressed) buttons |= 1 << index; });
    const start = (buttons & (1 << padStartIndex)) !== 0;
    if (start && !padStartHeld[i]) {
      pressStart(padStartName);
    }
    padStartHeld[i] = start;
    buttons &= ~(1 << padStartIndex);
    const scaled = value => Math.max(-32768, Math.min(32767, Math.round((value || 0) * 32767)));
    const axes = [0, 1, 2, 3].map(index => scaled(pad.axes[index]));
    const trigger = index => scaled(pad.buttons[index]?.value);
    session.game._glimby_gamepad(i, buttons, ...axes, trigger(6), trigger(7));
  }
};
