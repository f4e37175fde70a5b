// Runs people share and keep: share links, the "Share this run" button after
// a game over, and the best run kept in IndexedDB with its "Watch the best
// run" button.
//
//   index.html#run=DATA          the run in the viewer
//   index.html#run=DATA&fast     the run as fast as the browser allows, for
//                                checking it (window.glimbyFrameLog)
//
// DATA is the replay's text compressed with raw DEFLATE (RFC 1951, the
// browser's CompressionStream('deflate-raw'), zlib's windowBits -15) and
// written in base64url without padding (RFC 4648 section 5). A link inflates
// to at most 64 MB. page.js calls this; it calls nothing of page.js.
'use strict';

window.GlimbyShare = (() => {
  const maxText = 64 * 1024 * 1024;
  const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

  // A link that cannot be played, said in one line.
  class LinkError extends Error {}

  const base64url = bytes => {
    let out = '';
    let bits = 0;
    let count = 0;
    for (const byte of bytes) {
      bits = (bits << 8) | byte;
      count += 8;
      while (count >= 6) {
        count -= 6;
        out += letters[(bits >> count) & 63];
      }
      bits &= (1 << count) - 1;
    }
    return count > 0 ? out + letters[(bits << (6 - count)) & 63] : out;
  };

  // Strict, as the native program reads it: every letter in the alphabet,
  // no lone last letter, no bits set that hold no data.
  const fromBase64url = data => {
    if (data.length % 4 === 1) {
      throw new LinkError('The link is cut short: its data ends in a lone letter.');
    }
    const bytes = new Uint8Array(Math.floor(data.length * 3 / 4));
    let bits = 0;
    let count = 0;
    let at = 0;
    for (const letter of data) {
      const value = letters.indexOf(letter);
      if (value < 0) {
        throw new LinkError(`The link's data is not base64url: "${letter}" is no letter of it.`);
      }
      bits = (bits << 6) | value;
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes[at++] = (bits >> count) & 255;
        bits &= (1 << count) - 1;
      }
    }
    if (bits !== 0) {
      throw new LinkError('The link\'s data is not base64url: its last letter has bits set that hold no data.');
    }
    return bytes;
  };

  const encode = async text => {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return base64url(new Uint8Array(await new Response(stream).arrayBuffer()));
  };

  // The replay's bytes, inflated no further than the limit.
  const decode = async data => {
    const compressed = fromBase64url(data);
    const reader = new Blob([compressed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let size = 0;
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) {
          break;
        }
        size += value.length;
        if (size > maxText) {
          reader.cancel();
          throw new LinkError('The link\'s run inflates past 64 MB.');
        }
        parts.push(value);
      }
    } catch (error) {
      if (error instanceof LinkError) {
        throw error;
      }
      throw new LinkError('The link is cut short, or its DEFLATE data is corrupt.');
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  };

  // The run the page's address holds, or null: {data, fast}.
  const inLocation = () => {
    if (!location.hash.startsWith('#run=')) {
      return null;
    }
    const [data, ...options] = location.hash.slice(5).split('&');
    if (data === '') {
      throw new LinkError('The link holds no run: nothing follows #run=.');
    }
    return {data, fast: options.includes('fast')};
  };

  const linkFor = async text => `${location.origin}${location.pathname}#run=${await encode(text)}`;

  // --- the runs kept in this browser: the best run, and the last sessions

  const sessionsKept = 5;
  const database = () => new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      reject(new Error('no IndexedDB'));
      return;
    }
    const request = indexedDB.open('glimby-pixel-runs', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('runs');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const stored = async (mode, use) => {
    const db = await database();
    try {
      return await new Promise((resolve, reject) => {
        const transaction = db.transaction('runs', mode);
        const request = use(transaction.objectStore('runs'));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
      });
    } finally {
      db.close();
    }
  };
  const get = key => stored('readonly', runs => runs.get(key));
  const put = (key, value) => stored('readwrite', runs => runs.put(value, key));

  // --- the buttons

  const style = document.createElement('style');
  style.textContent = `
    #share { position: fixed; left: 0.4em; bottom: 0.4em; display: none; gap: 0.4em; align-items: center;
             max-width: calc(100vw - 0.8em); }
    #share.shown { display: flex; }
    #share button { padding: 0.3em 0.8em; }
    #share input { font: inherit; width: 24em; max-width: 50vw; display: none; }
    #share input.shown { display: block; }
    #share-said { color: #c0c0c0; }
    #watch-best { padding: 0.5em 1.2em; }
  `;
  document.head.appendChild(style);
  const bar = document.createElement('div');
  bar.id = 'share';
  const shareButton = document.createElement('button');
  shareButton.id = 'share-button';
  shareButton.textContent = 'Share this run';
  const field = document.createElement('input');
  field.id = 'share-link';
  field.readOnly = true;
  field.setAttribute('aria-label', 'The link of this run');
  field.addEventListener('focus', () => field.select());
  const said = document.createElement('span');
  said.id = 'share-said';
  said.setAttribute('role', 'status');
  bar.append(shareButton, field, said);
  document.body.appendChild(bar);

  let lastGameOver = null;  // the session up to its last game over
  shareButton.addEventListener('click', async () => {
    shareButton.blur();  // Space and Enter stay the game's
    const link = await linkFor(lastGameOver);
    field.value = link;
    // Shown, not focused: the game's keys stay the game's (a click selects it).
    field.classList.add('shown');
    const copied = await navigator.clipboard?.writeText(link).then(() => true, () => false);
    said.textContent = copied ? 'Copied.' : 'Copy the link from the field.';
    if (navigator.share) {
      navigator.share({title: 'Glimby Pixel', url: link}).catch(() => {});
    }
  });

  const watchBest = document.createElement('button');
  watchBest.id = 'watch-best';
  watchBest.textContent = 'Watch the best run';
  watchBest.hidden = true;
  watchBest.addEventListener('click', async () => {
    const best = await get('best');
    location.hash = `run=${await encode(best)}`;
    location.reload();
  });
  const showWatchBest = () => get('best').then(best => { watchBest.hidden = !best; }, () => {});

  // Where page.js puts the button: beside "Watch a replay" in the help.
  const placeWatchBest = beside => {
    beside.after(watchBest);
    showWatchBest();
  };

  // A live session's runs, from the game (page.run).
  const run = async (kind, text) => {
    if (kind === 'game-over') {
      lastGameOver = text;
      bar.classList.add('shown');
      field.classList.remove('shown');
      said.textContent = '';
      return;
    }
    try {
      if (kind === 'best') {
        await put('best', text);
        watchBest.hidden = false;
      } else if (kind === 'session') {
        const sessions = (await get('sessions')) ?? [];
        await put('sessions', [...sessions, text].slice(-sessionsKept));
      }
    } catch (ignored) {
      // No storage for the page: the run is not kept, as the highscore is not.
    }
  };

  return {LinkError, encode, decode, inLocation, linkFor, run, placeWatchBest, get};
})();
