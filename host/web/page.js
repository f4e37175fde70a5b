// The page around the game: loads glimby-pixel.js in the one tab that runs
// the game, lays out and scales the screens, passes keyboard, pointer and
// gamepad events to the game and shows how a run ended.
//
//   index.html                    play; the highscore is kept in the browser;
//                                 on a touch screen, buttons beside the
//                                 screens (below them in portrait)
//   index.html?replay=URL         watch the replay at URL at the game's pace
//   index.html?replay=URL&fast    run it as fast as the browser can
//   index.html#run=DATA           a share link: the run in the viewer
//                                 (share.js, viewer.js); &fast as above
//
// After a replay, window.glimbyFrameLog holds its frame log (the format of
// the native --frame-log), and <html data-state> says where the page is:
// loading, waiting (the game runs in another tab), running, ended, elsewhere
// (the game moved to another tab) or failed. The game's frame, as it drew
// it, is on the hidden canvas #frame; #screens shows it.
'use strict';

(() => {
  const frame = document.getElementById('frame');
  const frameContext = frame.getContext('2d', {alpha: false});
  const screens = document.getElementById('screens');
  const screensArea = document.getElementById('screens-area');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeActions = document.getElementById('notice-actions');
  const banner = document.getElementById('banner');
  const help = document.getElementById('help');
  const consoleText = document.getElementById('console-text');
  const params = new URLSearchParams(location.search);
  const picked = 'picked';  // ?replay=picked: the file chosen on this page
  const takeOverKey = 'glimby-take-over';  // sessionStorage: "play here" after a reload
  let game = null;
  let stopped = false;  // the game ended or moved to another tab: no frame runs here again
  let letGo = () => {};  // gives up this tab's claim on the game

  const setState = state => { document.documentElement.dataset.state = state; };

  const showNotice = (text, actions) => {
    noticeText.textContent = text;
    noticeActions.replaceChildren(...actions);
    notice.classList.add('shown');
    actions[0]?.focus();
  };
  const hideNotice = () => notice.classList.remove('shown');

  // A line at the bottom that leaves the game running, closed with OK.
  const showBanner = (text, actions) => {
    document.getElementById('banner-text').textContent = text;
    document.getElementById('banner-actions').replaceChildren(
      ...actions, button('OK', () => banner.classList.remove('shown')));
    banner.classList.add('shown');
  };

  const button = (label, action) => {
    const b = document.createElement('button');
    b.textContent = label;
    b.addEventListener('click', action);
    return b;
  };
  const reloadButton = () => button('Reload', () => location.reload());

  const playLink = () => {
    const a = document.createElement('a');
    a.textContent = 'Play';
    a.href = location.pathname;
    return a;
  };

  // --- layout: the top screen and the bottom (touch) one, stacked or side
  // by side, whichever shows them larger in the room the buttons leave

  const topSize = [400, 240];
  const bottomSize = [320, 240];
  const bottomOnFrame = [40, 240];
  let layout = null;

  // Device pixels per game pixel: whole ones where that wastes little, else
  // the fraction that fits.
  const scaleFor = fit => {
    const whole = Math.floor(fit);
    return whole >= 1 && whole >= 0.9 * fit ? whole : fit;
  };

  // The screens' rectangles in device pixels for an arrangement, with a
  // line of `line` device pixels framing the bottom screen.
  const arrange = (side, roomWidth, roomHeight, line) => {
    const gap = 2 * line;
    const gameWidth = side ? topSize[0] + bottomSize[0] : topSize[0];
    const gameHeight = side ? topSize[1] : topSize[1] + bottomSize[1];
    const extraWidth = side ? gap + line : 0;
    const extraHeight = side ? 2 * line : gap + line;
    const scale = scaleFor(Math.min((roomWidth - extraWidth) / gameWidth, (roomHeight - extraHeight) / gameHeight));
    const size = ([w, h]) => [Math.floor(w * scale), Math.floor(h * scale)];
    const [topW, topH] = size(topSize);
    const [bottomW, bottomH] = size(bottomSize);
    const top = side ? [0, line, topW, topH] : [0, 0, topW, topH];
    const bottom = side ? [topW + gap, line, bottomW, bottomH]
                        : [Math.round((topW - bottomW) / 2), topH + gap, bottomW, bottomH];
    const width = side ? bottom[0] + bottomW + line : topW;
    const height = side ? topH + 2 * line : bottom[1] + bottomH + line;
    return {side, scale, top, bottom, width, height, line};
  };

  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(screensArea.clientWidth * ratio);
    const roomHeight = Math.floor(screensArea.clientHeight * ratio);
    const line = Math.max(1, Math.round(ratio));
    const stacked = arrange(false, roomWidth, roomHeight, line);
    const side = arrange(true, roomWidth, roomHeight, line);
    layout = side.scale > stacked.scale ? side : stacked;
    screens.width = layout.width;
    screens.height = layout.height;
    screens.style.width = `${layout.width / ratio}px`;
    screens.style.height = `${layout.height / ratio}px`;
    screens.dataset.layout = layout.side ? 'side' : 'stacked';
    screens.dataset.bottom = layout.bottom.join(' ');
    present();
  };

  // Nearest neighbour from 2 device pixels per game pixel up; below that
  // the frame is first enlarged to the next whole multiple, then smoothed
  // down, so that every game pixel keeps a sharp core (sharp bilinear).
  const enlarged = document.createElement('canvas');
  const present = () => {
    if (!layout) {
      return;
    }
    const context = screens.getContext('2d', {alpha: false});
    context.fillStyle = '#000';
    context.fillRect(0, 0, screens.width, screens.height);
    let source = frame;
    let multiple = 1;
    if (layout.scale < 2 && !Number.isInteger(layout.scale)) {
      multiple = Math.ceil(layout.scale);
      if (enlarged.width !== frame.width * multiple) {
        enlarged.width = frame.width * multiple;
        enlarged.height = frame.height * multiple;
      }
      const e = enlarged.getContext('2d', {alpha: false});
      e.imageSmoothingEnabled = false;
      e.drawImage(frame, 0, 0, enlarged.width, enlarged.height);
      source = enlarged;
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'low';
    } else {
      context.imageSmoothingEnabled = false;
    }
    const [bx, by, bw, bh] = layout.bottom;
    context.drawImage(source, 0, 0, topSize[0] * multiple, topSize[1] * multiple, ...layout.top);
    context.drawImage(source, bottomOnFrame[0] * multiple, bottomOnFrame[1] * multiple,
                      bottomSize[0] * multiple, bottomSize[1] * multiple, bx, by, bw, bh);
    // A dim frame shows where the touch screen is, black on black otherwise.
    const l = layout.line;
    context.fillStyle = '#404040';
    context.fillRect(bx - l, by - l, bw + 2 * l, l);
    context.fillRect(bx - l, by + bh, bw + 2 * l, l);
    context.fillRect(bx - l, by, l, bh);
    context.fillRect(bx + bw, by, l, bh);
  };

  new ResizeObserver(fit).observe(screensArea);
  window.addEventListener('resize', fit);
  fit();

  // --- the display refresh: the gamepads are read, then the game runs
  // the frames due (it keeps its own clock)

  const pollGamepads = () => {
    if (!navigator.getGamepads) {
      return;
    }
    const pads = navigator.getGamepads();
    for (let i = 0; i < 4; i++) {
      const pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') {
        game._glimby_gamepad(i, 0, 0, 0, 0, 0, 0, 0);
        continue;
      }
      let buttons = 0;
      pad.buttons.slice(0, 17).forEach((b, index) => { if (b.pressed) buttons |= 1 << index; });
      const scaled = value => Math.max(-32768, Math.min(32767, Math.round((value || 0) * 32767)));
      const axes = [0, 1, 2, 3].map(index => scaled(pad.axes[index]));
      const trigger = index => scaled(pad.buttons[index]?.value);
      game._glimby_gamepad(i, buttons, ...axes, trigger(6), trigger(7));
    }
  };
  const refresh = time => {
    if (game && !stopped) {
      pollGamepads();
      game._glimby_refresh(time);
    }
    requestAnimationFrame(refresh);
  };

  const page = {
    show(pixels, width, height) {
      frameContext.putImageData(new ImageData(pixels, width, height), 0, 0);
      present();
    },
    paused(paused) {
      document.documentElement.classList.toggle('paused', paused);
    },
    consoleText(text) {
      if (consoleText.textContent !== text) {
        consoleText.textContent = text;
      }
    },
    noStorage() {
      showBanner('This browser keeps no storage for the page: the highscore will not be kept.', []);
    },
    frameLog(text) {
      window.glimbyFrameLog = text;
    },
    run(kind, text) {
      GlimbyShare.run(kind, text);
    },
    viewer(state) {
      GlimbyViewer.update(state);
    },
    ended() {
      setState('ended');
      stopped = true;
      Promise.resolve(game?.cardWritten?.()).then(letGo);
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

  // What went wrong, in plain words, and a way on.
  const servedOnly = 'The game must be served by a web server; it does not run from a file opened ' +
    'in the browser. Serve its folder, for example with "python3 -m http.server" in it, ' +
    'and open http://localhost:8000/.';
  const failed = message => {
    if (document.documentElement.dataset.state === 'failed') {
      return;
    }
    setState('failed');
    stopped = true;
    let text;
    if (location.protocol === 'file:') {
      text = servedOnly;
    } else if (/fetch|wasm|glimby-pixel\.js|load/i.test(message)) {
      text = 'The game\'s files could not be loaded. Check the network connection, or that the ' +
        'whole folder is served, and reload.';
    } else {
      text = 'The game stopped because of an internal fault. Reload the page to play again.';
    }
    console.error(`glimby-pixel: ${message}`);
    showNotice(text, [reloadButton()]);
  };

  // --- input: the game takes keys by their name, the pointer in frame
  // pixels

  // Whether the name is one of the game's keys.
  const sendKey = (name, down) => {
    if (!game || stopped || name.length >= 32 || !/^[\x20-\x7e]+$/.test(name)) {
      return false;
    }
    const at = game._glimby_key_name();
    for (let i = 0; i < name.length; i++) {
      game.HEAPU8[at + i] = name.charCodeAt(i);
    }
    game.HEAPU8[at + name.length] = 0;
    return game._glimby_key(down ? 1 : 0) !== 0;
  };

  const togglePause = () => {
    if (game && !stopped) {
      game._glimby_pause_toggle();
    }
  };
  const paused = () => document.documentElement.classList.contains('paused');

  const openHelp = () => {
    if (!paused() && document.documentElement.dataset.state === 'running') {
      togglePause();
    }
    help.classList.add('shown');
    document.getElementById('help-close').focus();
  };
  const closeHelp = () => help.classList.remove('shown');

  const gameKeys = new Set();
  const passKey = (event, down) => {
    // Shortcuts of the browser stay the browser's.
    if (event.ctrlKey || event.metaKey || event.altKey || event.target instanceof HTMLInputElement) {
      return;
    }
    if (event.key === 'F1' || (help.classList.contains('shown') && event.key === 'Escape')) {
      event.preventDefault();
      if (down) {
        help.classList.contains('shown') ? closeHelp() : openHelp();
      }
      return;
    }
    if (help.classList.contains('shown') || notice.classList.contains('shown')) {
      return;
    }
    const name = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    // A held key's repeats are no new presses (and would toggle the pause).
    if (event.repeat ? gameKeys.has(name) : sendKey(name, down)) {
      gameKeys.add(name);
      event.preventDefault();
    }
  };
  window.addEventListener('keydown', event => passKey(event, true));
  window.addEventListener('keyup', event => passKey(event, false));

  for (const key of document.querySelectorAll('.keys button')) {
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

  document.getElementById('pause-button').addEventListener('click', togglePause);
  document.getElementById('help-button').addEventListener('click', openHelp);
  // A tool button keeps no focus, so that Space and Enter stay the game's.
  for (const tool of document.querySelectorAll('#tools button')) {
    tool.addEventListener('click', () => tool.blur());
  }
  document.getElementById('help-close').addEventListener('click', closeHelp);
  GlimbyShare.placeWatchBest(document.getElementById('replay-file').parentElement);

  // Fullscreen; on a phone also held in the orientation it is in, where the
  // browser allows.
  const fullscreenButton = document.getElementById('fullscreen-button');
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', async () => {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
      return;
    }
    try {
      await document.documentElement.requestFullscreen({navigationUI: 'hide'});
      await screen.orientation?.lock?.(screen.orientation.type);
    } catch (ignored) {
      // Fullscreen or the orientation lock refused: the page plays as it is.
    }
  });

  // A point on #screens as a point of the frame, by the bottom screen's
  // place on both: the stylus needs no more, and any point off the bottom
  // screen lands off it in the frame too.
  const framePoint = event => {
    const box = screens.getBoundingClientRect();
    const x = (event.clientX - box.left) * screens.width / box.width;
    const y = (event.clientY - box.top) * screens.height / box.height;
    const [bx, by, bw, bh] = layout.bottom;
    return [bottomOnFrame[0] + (x - bx) * bottomSize[0] / bw, bottomOnFrame[1] + (y - by) * bottomSize[1] / bh];
  };
  // The stylus is the first pointer down on the screens; a finger on a
  // button meanwhile is no stylus.
  let stylus = null;
  screens.addEventListener('pointerdown', event => {
    event.preventDefault();
    if (!game || stopped || stylus !== null) {
      return;
    }
    stylus = event.pointerId;
    screens.setPointerCapture(event.pointerId);
    game._glimby_pointer_down(...framePoint(event));
  });
  screens.addEventListener('pointermove', event => {
    if (game && event.pointerId === stylus) {
      game._glimby_pointer_move(...framePoint(event));
    }
  });
  for (const type of ['pointerup', 'pointercancel']) {
    screens.addEventListener(type, event => {
      if (game && event.pointerId === stylus) {
        stylus = null;
        game._glimby_pointer_up();
      }
    });
  }
  screens.addEventListener('contextmenu', event => event.preventDefault());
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

  // A fault of what the page was asked for, said as it is.
  class RequestError extends Error {}

  const replayText = async () => {
    const source = params.get('replay');
    if (source === picked) {
      const text = sessionStorage.getItem('glimby-replay');
      if (text === null) {
        throw new RequestError('The chosen replay is no longer there; choose it again.');
      }
      return text;
    }
    const response = await fetch(source);
    if (!response.ok) {
      throw new RequestError(`${source}: cannot load the replay (${response.status} ${response.statusText})`);
    }
    return response.text();
  };

  // --- one tab at a time: the handheld runs one copy of the game, and two
  // tabs each saving their own highscore would lower the other's. The tab
  // that holds the lock runs the game; another asks it to let go.

  const lockName = 'glimby-pixel-game';
  const channel = 'BroadcastChannel' in window ? new BroadcastChannel('glimby-pixel') : null;

  const endHere = async () => {
    stopped = true;
    setState('elsewhere');
    closeHelp();
    await game?.cardWritten?.();
    showNotice('The game is now open in another tab.', [button('Play here', () => {
      sessionStorage.setItem(takeOverKey, '1');
      location.reload();
    })]);
  };

  // Resolves once this tab may run the game.
  const claimGame = async () => {
    if (!navigator.locks) {
      return;
    }
    const takeOver = sessionStorage.getItem(takeOverKey) !== null;
    sessionStorage.removeItem(takeOverKey);
    const held = new Promise(resolve => { letGo = resolve; });
    const request = options => new Promise((resolve, reject) => {
      navigator.locks.request(lockName, options, lock => {
        resolve(lock !== null);
        return lock && held;
      }).catch(reject);
    });
    if (takeOver || !(await request({ifAvailable: true}))) {
      if (!takeOver) {
        setState('waiting');
        await new Promise(resolve => showNotice('The game is already open in another tab.',
                                                [button('Play here', resolve)]));
        hideNotice();
        setState('loading');
      }
      channel?.postMessage('take-over');
      await request({});
    }
    channel?.addEventListener('message', async message => {
      if (message.data === 'take-over' && !stopped) {
        await endHere();
        letGo();
      }
    });
  };

  // The card of a live game: a directory kept in IndexedDB, filled before
  // the game starts and, from then on, written back after every rename onto
  // it (a save ends in the rename of its temporary file); cardWritten()
  // settles once the last write-back has. False when the browser keeps no
  // storage for the page (no IndexedDB, or one that refuses it): then there
  // is no card at all, as on a handheld without one, so nothing is saved
  // that would be lost.
  const mountCard = async (module, path) => {
    const FS = module.FS;
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      return false;
    }
    FS.mkdir(path);
    const sync = populate => new Promise(resolve => FS.syncfs(populate, error => resolve(!error)));
    try {
      FS.mount(FS.filesystems.IDBFS, {}, path);
      if (!(await sync(true))) {
        throw new Error('no storage');
      }
    } catch (e) {
      try {
        FS.unmount(path);
      } catch (ignored) {
      }
      FS.rmdir(path);
      return false;
    }
    let writing = null;
    let again = false;
    const writeBack = () => {
      if (writing) {
        again = true;
        return;
      }
      writing = (async () => {
        do {
          again = false;
          await sync(false);
        } while (again);
        writing = null;
      })();
    };
    module.cardWritten = () => writing || Promise.resolve();
    const rename = FS.rename;
    FS.rename = (from, to) => {
      rename(from, to);
      if (to.startsWith(path + '/')) {
        writeBack();
      }
    };
    return true;
  };

  let linked = null;  // the run of a share link in the address
  const start = async () => {
    setState('loading');
    if (location.protocol === 'file:') {
      throw new Error('served only');
    }
    const args = [];
    let replay = null;
    let replayPath = '/replay.txt';
    linked = GlimbyShare.inLocation();
    if (linked) {
      replay = await GlimbyShare.decode(linked.data);
      replayPath = '/link.replay';  // messages name it
      args.push(linked.fast ? '--replay' : '--watch', replayPath, ...(linked.fast ? ['--fast'] : []));
    } else if (params.has('replay')) {
      replay = await replayText();
      args.push('--replay', '/replay.txt');
      if (params.has('fast')) {
        args.push('--fast');
      }
    } else {
      await claimGame();
    }
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'glimby-pixel.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('glimby-pixel.js could not be loaded'));
      document.head.appendChild(script);
    });
    const module = await createGlimby({page, onAbort: what => failed(String(what))});
    if (replay !== null) {
      module.FS.writeFile(replayPath, replay);
    } else if (await mountCard(module, '/card')) {
      args.push('--card', '/card');
    } else {
      page.noStorage();
    }
    game = module;
    setState('running');
    module.callMain(args);
    if (linked && !linked.fast) {
      GlimbyViewer.start(module);
    }
    requestAnimationFrame(refresh);
  };

  // Anything thrown from the game once it runs (a trap in its code, say)
  // leaves it stopped: say so rather than show a frozen frame.
  const uncaught = message => {
    if (game && !stopped) {
      failed(message);
    }
  };
  window.addEventListener('error', event => uncaught(event.message));
  window.addEventListener('unhandledrejection', event => uncaught(String(event.reason?.message ?? event.reason)));

  start().catch(error => {
    if (error instanceof RequestError || error instanceof GlimbyShare.LinkError) {
      page.error(error.message);
    } else {
      failed(error.message || String(error));
    }
  });

  // The worker of a new build takes over from the one this page came from:
  // the new build runs from the next load.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    const hadWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadWorker) {
        showBanner('A new version of the game is ready.', [reloadButton()]);
      }
    });
    navigator.serviceWorker.register('service-worker.js').catch(() => {
      // No worker (a private window, say): the page works, online only.
    });
  }
})();
