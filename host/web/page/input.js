// The player's input: keys by their name, the touch buttons, the pointer on
// the screens (the top screen is A, the bottom one the stylus) and the
// gamepads, handed to the game as they come. The game (page_actions.cpp)
// decides what each does, from its tables of keys and actions, and says
// what to show: the question before quitting, the pause, the actions only
// the page can do.

import {helpShown, noticeShown} from './ui.js';
import {pointOf} from './screens.js';

const quitAsk = document.getElementById('quit-ask');
const quitText = document.getElementById('quit-text');

// What is running: {game, stopped, watching}, filled by the start-up code.
// The viewer's run (watching) takes no game input.
export const session = {game: null, stopped: false, watching: false};
const live = () => session.game !== null && !session.stopped && !session.watching;

// A name in the game's buffer for the calls that take one; null for none
// the game could know.
const named = name => {
  if (session.game === null || name.length >= 32 || !/^[\x20-\x7e]+$/.test(name)) {
    return null;
  }
  const game = session.game;
  const at = game._glimby_name_buffer();
  for (let i = 0; i < name.length; i++) {
    game.HEAPU8[at + i] = name.charCodeAt(i);
  }
  game.HEAPU8[at + name.length] = 0;
  return at;
};
const text = at => session.game.UTF8ToString(at);

// What the page itself does for an action the game hands back (main.js
// fills it: the help, fullscreen, the touch buttons).
export const pageActions = {};

// One of the page's controls, by its action's name. Before the game is
// there, the page does its own part alone.
export const act = name => {
  const at = named(name);
  if (at === null) {
    pageActions[name]?.();
  } else {
    session.game._glimby_action(at);
  }
};
// What the page's controls say of an action: its label and keys.
export const actionKeys = name => {
  const at = named(name);
  return at === null ? '' : text(session.game._glimby_action_keys(at));
};
export const actionLabel = name => {
  const at = named(name);
  return at === null ? '' : text(session.game._glimby_action_label(at));
};
// The help's rows: {who, control, does}.
export const helpRows = () => text(session.game._glimby_help()).split('\n').filter(Boolean).map(line => {
  const [who, control, does] = line.split('\t');
  return {who, control, does};
});

const paused = () => live() && session.game._glimby_paused() !== 0;
// Pauses a running game; what lets it go on again, if it paused it.
export const pauseGame = () => {
  if (!live() || paused() || quitAsk.classList.contains('shown')) {
    return null;
  }
  act('pause');
  return () => {
    if (live() && paused()) {
      act('pause');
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
// Called by the game with the question before quitting, or none.
export const showQuestion = question => {
  quitText.textContent = question;
  quitAsk.classList.toggle('shown', question !== '');
};
document.getElementById('quit-button').addEventListener('click', () => act('quit'));

// A key by the browser's name for it: whether the game took it. With
// `dialog` a dialog of the page has the keys, and only the help's goes on.
const sendKey = (name, down, repeat = false, dialog = false) => {
  const at = named(name);
  return at !== null && session.game._glimby_key(at, down ? 1 : 0, repeat ? 1 : 0, dialog ? 1 : 0) !== 0;
};
// Names given by a test in stepping mode go the way of the keyboard.
export const pressKey = (name, down) => sendKey(name, down);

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

const passKey = (event, down) => {
  // Shortcuts of the browser stay the browser's.
  if (event.ctrlKey || event.metaKey || event.altKey || session.game === null || pressesControl(event)) {
    return;
  }
  // The dialogs handle their own keys (Escape closes the help), and a game
  // that stopped takes none.
  const dialog = helpShown() || noticeShown() || session.stopped;
  if (sendKey(event.key, down, event.repeat, dialog)) {
    event.preventDefault();
    if (down) {
      heldButton()?.blur();
    }
  }
};
window.addEventListener('keydown', event => passKey(event, true));
window.addEventListener('keyup', event => passKey(event, false));

// --- the touch buttons: held while a finger is on them

// Each stands for the handheld key it names; START asks first, naming it.
const touchButton = (name, down) => {
  const at = named(name);
  if (at !== null) {
    session.game._glimby_button(at, down ? 1 : 0);
  }
};
for (const key of document.querySelectorAll('.keys button')) {
  const release = () => {
    key.classList.remove('pressed');
    touchButton(key.dataset.key, false);
  };
  key.addEventListener('pointerdown', event => {
    event.preventDefault();
    key.setPointerCapture(event.pointerId);
    key.classList.add('pressed');
    touchButton(key.dataset.key, true);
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

export const pollGamepads = () => {
  if (!navigator.getGamepads || !live()) {
    return;
  }
  const pads = navigator.getGamepads();
  for (let i = 0; i < 4; i++) {
    const pad = pads[i];
    if (!pad || !pad.connected || pad.mapping !== 'standard') {
      session.game._glimby_gamepad(i, 0, 0, 0, 0, 0, 0, 0);
      continue;
    }
    let buttons = 0;
    pad.buttons.slice(0, 17).forEach((b, index) => { if (b.pressed) buttons |= 1 << index; });
    const scaled = value => Math.max(-32768, Math.min(32767, Math.round((value || 0) * 32767)));
    const axes = [0, 1, 2, 3].map(index => scaled(pad.axes[index]));
    const trigger = index => scaled(pad.buttons[index]?.value);
    session.game._glimby_gamepad(i, buttons, ...axes, trigger(6), trigger(7));
  }
};
