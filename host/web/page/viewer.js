// The viewer's controls in the page (page_viewer.cpp): play and pause, a
// frame back and forward, 10 seconds back and forward, the speed (0.25x to
// 8x), a slider over the whole run, and the line of what the frame holds.
// Its buttons are actions, and so are its keys, which the game knows
// (page_actions.cpp); none of them the game's, which takes no input while
// watching (the viewer's run has no live input). window.glimbyViewer lets a
// script seek and read where the viewer is.

import {act} from './input.js';

const bar = document.getElementById('viewer');
const slider = document.getElementById('viewer-slider');
const line = document.getElementById('viewer-line');
const news = document.getElementById('viewer-news');
const play = document.getElementById('viewer-play');

let game = null;
let state = {line: '', position: 0, frames: 0, playing: false, prepared: false};

for (const button of bar.querySelectorAll('button[data-action]')) {
  button.addEventListener('click', () => act(button.dataset.action));
}
slider.addEventListener('input', () => game?._glimby_viewer_seek(Number(slider.value)));

window.glimbyViewer = {
  // Shows the frame; how long the seek took in the page, in milliseconds.
  seek(frame) {
    const start = performance.now();
    game?._glimby_viewer_seek(frame);
    return performance.now() - start;
  },
  get state() { return {...state}; },
};

// The viewer runs in the game's module from now on.
const tools = document.getElementById('tools');
const clearOfTools = () => {
  const box = tools.getBoundingClientRect();
  const beside = getComputedStyle(tools).position === 'fixed';
  document.documentElement.style.setProperty('--tools-width', beside ? `${innerWidth - box.left}px` : '0px');
};
export const startViewer = module => {
  game = module;
  document.documentElement.classList.add('watching');
  bar.hidden = false;
  new ResizeObserver(clearOfTools).observe(tools);
  clearOfTools();
};

// What a screen reader hears: the line after a seek, a change of speed or
// of play and pause, and at the end, not at every frame; a burst of them
// (a held key) is said once, at most a few times a second.
const newsGapMs = 300;
const speedOf = text => / (\S+x) /.exec(text)?.[1];
let newsDue = null;
const sayLater = () => {
  newsDue ??= setTimeout(() => {
    newsDue = null;
    news.textContent = state.line;
  }, newsGapMs);
};
// A frame shown out of the run's course: a seek or a step. Watching moves
// on a few frames a refresh at most (8x).
const mostFramesShown = 16;
const worthSaying = (before, now) =>
  now.prepared !== before.prepared || now.playing !== before.playing || speedOf(now.line) !== speedOf(before.line) ||
  (now.position === now.frames && before.position !== now.frames) ||
  (now.prepared && (now.position < before.position || now.position > before.position + mostFramesShown ||
                    (!now.playing && now.position !== before.position)));

// What the viewer shows now (page_viewer.cpp's page.viewer).
export const showViewer = now => {
  if (worthSaying(state, now)) {
    sayLater();
  }
  state = now;
  line.textContent = now.line;
  play.textContent = now.playing ? 'Pause' : 'Play';
  slider.max = String(Math.max(1, now.frames));
  if (document.activeElement !== slider) {
    slider.value = String(now.position);
  }
};
