// The viewer's controls in the page: play and pause, a frame back and
// forward, 10 seconds back and forward, the speed (0.25x to 8x), a slider
// over the whole run, and the line of what the frame holds; the same keys as
// in the window (K , . [ ] - = Home End 0-9), none of them the game's, which
// takes no input while watching (the viewer's run has no live input). window.glimbyViewer lets a script seek and
// read where the viewer is. page.js calls this; it calls nothing of page.js.
'use strict';

window.GlimbyViewer = (() => {
  let game = null;
  let state = {line: '', position: 0, frames: 0, playing: false, prepared: false};

  const style = document.createElement('style');
  style.textContent = `
    #viewer { position: fixed; left: 0; right: 8em; top: 0; display: none; flex-wrap: wrap; gap: 0.4em;
              align-items: center; padding: 0.3em 0.6em; background: rgba(0, 0, 0, 0.75); }
    #viewer.shown { display: flex; }
    #viewer button, #viewer a { padding: 0.2em 0.6em; font: inherit; color: #000; background: #c0c0c0;
                                text-decoration: none; }
    #viewer-slider { flex: 1 1 12em; }
    #viewer-line { flex: 1 0 100%; white-space: pre; overflow: hidden; }
    @media (pointer: coarse) { #viewer { right: 0; } }
  `;
  document.head.appendChild(style);
  const bar = document.createElement('div');
  bar.id = 'viewer';
  const button = (id, label, title, action) => {
    const b = document.createElement('button');
    b.id = id;
    b.textContent = label;
    b.title = title;
    b.addEventListener('click', () => {
      b.blur();
      action();
    });
    return b;
  };
  const call = (name, ...args) => game && game[`_glimby_viewer_${name}`](...args);
  const slider = document.createElement('input');
  slider.id = 'viewer-slider';
  slider.type = 'range';
  slider.min = '1';
  slider.max = '1';
  slider.setAttribute('aria-label', 'Frame');
  slider.addEventListener('input', () => call('seek', Number(slider.value)));
  const line = document.createElement('div');
  line.id = 'viewer-line';
  line.setAttribute('role', 'status');
  const play = button('viewer-play', 'Play', 'Play / pause (K)', () => call('toggle'));
  bar.append(
    play,
    button('viewer-back', '\u2039', 'A frame back (,)', () => call('step', -1)),
    button('viewer-forward', '\u203a', 'A frame forward (.)', () => call('step', 1)),
    button('viewer-skip-back', '-10 s', '10 seconds back ([)', () => call('skip', -10)),
    button('viewer-skip-forward', '+10 s', '10 seconds forward (])', () => call('skip', 10)),
    button('viewer-slower', 'slower', 'Slower (-)', () => call('speed', -1)),
    button('viewer-faster', 'faster', 'Faster (=)', () => call('speed', 1)),
    slider, line);
  // Back to a game of one's own.
  const playLink = document.createElement('a');
  playLink.id = 'viewer-play-game';
  playLink.textContent = 'Play a game';
  playLink.href = location.pathname;  // the address without the run: the page loads afresh
  line.before(playLink);
  document.body.appendChild(bar);

  const keys = {
    k: () => call('toggle'), ',': () => call('step', -1), '.': () => call('step', 1),
    '[': () => call('skip', -10), ']': () => call('skip', 10), '-': () => call('speed', -1),
    '=': () => call('speed', 1), '+': () => call('speed', 1), Home: () => call('seek', 1),
    End: () => call('seek', state.frames),
  };
  for (let tenth = 0; tenth <= 9; tenth++) {
    keys[String(tenth)] = () => call('tenth', tenth);
  }
  // Ahead of the page's own keys: while watching, every key stops here.
  window.addEventListener('keydown', event => {
    if (!game || event.ctrlKey || event.metaKey || event.altKey || event.key === 'F1') {
      return;
    }
    const does = keys[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (does) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat || event.key === ',' || event.key === '.') {
        does();
      }
    }
  }, true);

  window.glimbyViewer = {
    // Shows the frame; how long the seek took in the page, in milliseconds.
    seek(frame) {
      const start = performance.now();
      call('seek', frame);
      return performance.now() - start;
    },
    get state() { return {...state}; },
  };

  return {
    // The viewer runs in the game's module from now on.
    start(module) {
      game = module;
      bar.classList.add('shown');
    },
    // What the viewer shows now (page.viewer).
    update(now) {
      state = now;
      line.textContent = now.line;
      play.textContent = now.playing ? 'Pause' : 'Play';
      slider.max = String(Math.max(1, now.frames));
      if (document.activeElement !== slider) {
        slider.value = String(now.position);
      }
    },
  };
})();
