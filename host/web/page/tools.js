// The tool buttons beside the screens: pause, help, fullscreen, install,
// the touch buttons shown or hidden; and the replay picked in the help.
// Those with an action hand it to the game, which hands back what the page
// does itself.

import {closeHelp, helpShown, openHelp, showBanner} from './ui.js';
import {act, actionKeys, pageActions, pauseGame} from './input.js';

const root = document.documentElement;

for (const tool of document.querySelectorAll('#tools button[data-action]')) {
  tool.addEventListener('click', () => act(tool.dataset.action));
}
pageActions.help = () => (helpShown() ? closeHelp() : openHelp(pauseGame));

// The controls' titles and the pause's notice name the keys the game has
// for them.
export const nameActionKeys = () => {
  for (const control of document.querySelectorAll('[data-action]')) {
    const keys = actionKeys(control.dataset.action);
    if (keys !== '') {
      control.title = `${control.title} (${keys})`;
    }
  }
  document.getElementById('paused-keys').textContent = `${actionKeys('pause')} to go on`;
};

// Fullscreen; on a phone also held in the orientation it is in, where the
// browser allows.
const fullscreenButton = document.getElementById('fullscreen-button');
fullscreenButton.hidden = !document.fullscreenEnabled;
pageActions.fullscreen = async () => {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  try {
    await root.requestFullscreen({navigationUI: 'hide'});
    await screen.orientation?.lock?.(screen.orientation.type);
  } catch (ignored) {
    // Fullscreen or the orientation lock refused: the page plays as it is.
  }
};

// Installing, where the browser offers it to the page.
const installButton = document.getElementById('install-button');
let installPrompt = null;
window.addEventListener('beforeinstallprompt', event => {
  event.preventDefault();
  installPrompt = event;
  installButton.hidden = false;
});
installButton.addEventListener('click', async () => {
  installButton.hidden = true;
  await installPrompt?.prompt();
  installPrompt = null;
});
window.addEventListener('appinstalled', () => { installButton.hidden = true; });

// The touch buttons can be hidden, so that the screens take their room: a
// tap on the top screen is A, the bottom screen is the stylus. Remembered.
const padsKey = 'glimby-pixel-pads-hidden';
const padsButton = document.getElementById('pads-button');
const showPads = hidden => {
  root.classList.toggle('pads-hidden', hidden);
  padsButton.setAttribute('aria-pressed', String(hidden));
};
try {
  showPads(localStorage.getItem(padsKey) === '1');
} catch (ignored) {
  showPads(false);
}
pageActions.touch_buttons = () => {
  const hidden = !root.classList.contains('pads-hidden');
  showPads(hidden);
  try {
    localStorage.setItem(padsKey, hidden ? '1' : '0');
  } catch (ignored) {
    // Not remembered: the page still works.
  }
};

// A replay chosen on the page runs after a reload, like one from a URL.
const replayFile = document.getElementById('replay-file');
document.getElementById('replay-button').addEventListener('click', () => replayFile.click());
replayFile.addEventListener('change', async () => {
  const file = replayFile.files[0];
  if (!file) {
    return;
  }
  try {
    sessionStorage.setItem('glimby-replay', await file.text());
  } catch (blocked) {
    showBanner('replay', 'This browser keeps no storage for the page, so a chosen replay cannot be opened; ' +
               'open it by its address instead (index.html?replay=URL).');
    return;
  }
  location.search = '?replay=picked';
});
