// The page around the game: loads glimby-pixel.js, scales the canvas, passes
// keyboard and pointer events to the game and shows how a run ended.
//
//   index.html                    play; the highscore is kept in the browser;
//                                 on a touch screen, buttons below the screens
//   index.html?replay=URL         watch the replay at URL at the game's pace
//   index.html?replay=URL&fast    run it as fast as the browser can
//
// After a replay, window.glimbyFrameLog holds its frame log (the format of
// the native --frame-log), and <html data-state> says where the page is:
// loading, running, ended or failed.
'use strict';

(() => {
  const canvas = document.getElementById('screens');
  const pad = document.getElementById('pad');
  const context = canvas.getContext('2d', {alpha: false});
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeActions = document.getElementById('notice-actions');
  const params = new URLSearchParams(location.search);
  const picked = 'picked';  // ?replay=picked: the file chosen on this page
  let game = null;

  const setState = state => { document.documentElement.dataset.state = state; };

  const showNotice = (text, actions) => {
    noticeText.textContent = text;
    noticeActions.replaceChildren(...actions);
    notice.classList.add('shown');
  };

  const button = (label, action) => {
    const b = document.createElement('button');
    b.textContent = label;
    b.addEventListener('click', action);
    return b;
  };

  const playLink = () => {
    const a = document.createElement('a');
    a.textContent = 'Play';
    a.href = location.pathname;
    return a;
  };

  // The largest whole number of device pixels per game pixel that fits, so
  // every game pixel is a crisp square; below one, the canvas just fits.
  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth;
    const height = window.innerHeight - pad.offsetHeight;
    const whole = Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height));
    const scale = whole >= 1 ? whole / ratio : Math.min(width / canvas.width, height / canvas.height);
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
  };
  window.addEventListener('resize', fit);
  fit();

  const page = {
    show(pixels, width, height) {
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    },
    frameLog(text) {
      window.glimbyFrameLog = text;
    },
    ended() {
      setState('ended');
      if (params.has('replay')) {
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

  // --- input: the game takes keys by their name, the pointer in canvas pixels

  // Whether the name is one of the game's keys.
  const sendKey = (name, down) => {
    if (!game || name.length >= 32 || !/^[\x20-\x7e]+$/.test(name)) {
      return false;
    }
    const at = game._glimby_key_name();
    for (let i = 0; i < name.length; i++) {
      game.HEAPU8[at + i] = name.charCodeAt(i);
    }
    game.HEAPU8[at + name.length] = 0;
    return game._glimby_key(down ? 1 : 0) !== 0;
  };

  const passKey = (event, down) => {
    // Shortcuts of the browser stay the browser's.
    if (event.ctrlKey || event.metaKey || event.altKey || event.target instanceof HTMLInputElement) {
      return;
    }
    const name = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (sendKey(name, down)) {
      event.preventDefault();
    }
  };
  window.addEventListener('keydown', event => passKey(event, true));
  window.addEventListener('keyup', event => passKey(event, false));

  for (const key of pad.querySelectorAll('button')) {
    const release = () => {
      key.classList.remove('pressed');
      sendKey(key.dataset.key, false);
    };
    key.addEventListener('pointerdown', event => {
      event.preventDefault();
      key.setPointerCapture(event.pointerId);
      key.classList.add('pressed');
      sendKey(key.dataset.key, true);
    });
    key.addEventListener('pointerup', release);
    key.addEventListener('pointercancel', release);
    key.addEventListener('contextmenu', event => event.preventDefault());
  }

  const canvasPoint = event => {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * canvas.width / box.width,
            (event.clientY - box.top) * canvas.height / box.height];
  };
  // The stylus is the first pointer down on the canvas; a finger on a
  // button meanwhile is no stylus.
  let stylus = null;
  canvas.addEventListener('pointerdown', event => {
    event.preventDefault();
    if (!game || stylus !== null) {
      return;
    }
    stylus = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    game._glimby_pointer_down(...canvasPoint(event));
  });
  canvas.addEventListener('pointermove', event => {
    if (game && event.pointerId === stylus) {
      game._glimby_pointer_move(...canvasPoint(event));
    }
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, event => {
      if (game && event.pointerId === stylus) {
        stylus = null;
        game._glimby_pointer_up();
      }
    });
  }
  canvas.addEventListener('contextmenu', event => event.preventDefault());
  window.addEventListener('blur', () => game && game._glimby_release_all());

  // --- replays chosen on the page run after a reload, like one from a URL

  document.getElementById('replay-file').addEventListener('change', async event => {
    const file = event.target.files[0];
    if (!file) {
      return;
    }
    sessionStorage.setItem('glimby-replay', await file.text());
    location.search = `?replay=${picked}`;
  });

  const replayText = async () => {
    const source = params.get('replay');
    if (source === picked) {
      const text = sessionStorage.getItem('glimby-replay');
      if (text === null) {
        throw new Error('The chosen replay is no longer there; choose it again.');
      }
      return text;
    }
    const response = await fetch(source);
    if (!response.ok) {
      throw new Error(`${source}: cannot load the replay (${response.status} ${response.statusText})`);
    }
    return response.text();
  };

  const start = async () => {
    setState('loading');
    const args = [];
    let replay = null;
    if (params.has('replay')) {
      replay = await replayText();
      args.push('--replay', '/replay.txt');
      if (params.has('fast')) {
        args.push('--fast');
      }
    }
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'glimby-pixel.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('glimby-pixel.js could not be loaded.'));
      document.head.appendChild(script);
    });
    const module = await createGlimby({page});
    if (replay !== null) {
      module.FS.writeFile('/replay.txt', replay);
    }
    game = module;
    setState('running');
    module.callMain(args);
  };

  start().catch(error => page.error(error.message || String(error)));
})();
