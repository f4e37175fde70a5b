// The page around the game: loads glimby-pixel.js, scales the canvas, passes
// keyboard and pointer events to the game and shows how a run ended.
//
//   index.html                    play; the highscore is kept in the browser
//   index.html?replay=URL         watch the replay at URL at the game's pace
//   index.html?replay=URL&fast    run it as fast as the browser can
//
// After a replay, window.glimbyFrameLog holds its frame log (the format of
// the native --frame-log), and <html data-state> says where the page is:
// loading, running, ended or failed.
'use strict';

(() => {
  const canvas = document.getElementById('screens');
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
    const height = window.innerHeight;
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

  const keyName = event => (event.key.length === 1 ? event.key.toLowerCase() : event.key);

  const passKey = (event, down) => {
    if (!game || event.target instanceof HTMLInputElement) {
      return;
    }
    const name = keyName(event);
    if (name.length >= 32 || !/^[\x20-\x7e]+$/.test(name)) {
      return;
    }
    const at = game._glimby_key_name();
    for (let i = 0; i < name.length; i++) {
      game.HEAPU8[at + i] = name.charCodeAt(i);
    }
    game.HEAPU8[at + name.length] = 0;
    if (game._glimby_key(down ? 1 : 0)) {
      event.preventDefault();
    }
  };
  window.addEventListener('keydown', event => passKey(event, true));
  window.addEventListener('keyup', event => passKey(event, false));

  const canvasPoint = event => {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * canvas.width / box.width,
            (event.clientY - box.top) * canvas.height / box.height];
  };
  canvas.addEventListener('pointerdown', event => {
    event.preventDefault();
    if (!game || !event.isPrimary) {
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    game._glimby_pointer_down(...canvasPoint(event));
  });
  canvas.addEventListener('pointermove', event => {
    if (game && event.isPrimary) {
      game._glimby_pointer_move(...canvasPoint(event));
    }
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, event => {
      if (game && event.isPrimary) {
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
