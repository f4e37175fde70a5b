// Runs people share and keep: share links, "Share this run" after a game
// over, and the best run kept in IndexedDB with "Watch the best run".
//
//   index.html#run=DATA          the run in the viewer (viewer.js)
//   index.html#run=DATA&fast     the run as fast as the browser allows, for
//                                checking it (window.glimbyFrameLog)
//
// DATA is the replay's text compressed with raw DEFLATE (RFC 1951, the
// browser's CompressionStream('deflate-raw'), zlib's windowBits -15) and
// written in base64url without padding (RFC 4648 section 5). The page only
// makes links: the game reads them (main.js hands it the address's hash),
// with the native program's decoder.

import {cardPath, storedBestRun} from './card.js';
import {submitControls} from './scores.js';
import {button, notKept, showBanner} from './ui.js';

const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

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

const encode = async text => {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return base64url(new Uint8Array(await new Response(stream).arrayBuffer()));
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

// --- "Watch the best run", in the help beside "Watch a replay"

// The best run is kept on the card (card.js); earlier versions kept it
// here, where it stays until a run is kept on the card.
const bestRun = async () => (await storedBestRun(cardPath).catch(() => null)) ?? await get('best');
const watchBest = document.getElementById('watch-best');
watchBest.addEventListener('click', async () => {
  const best = await bestRun();
  location.hash = `run=${await encode(best)}`;  // main.js plays it
});
bestRun().then(best => { watchBest.hidden = !best; }, () => {});

// --- "Share this run": a banner line after each game over, which the next
// one replaces

const offerShare = run => {
  const field = document.createElement('input');
  field.id = 'share-link';
  field.readOnly = true;
  field.hidden = true;
  field.setAttribute('aria-label', 'The link of this run');
  field.addEventListener('focus', () => field.select());
  const said = document.createElement('span');
  said.id = 'share-said';
  const share = button('Share this run', async () => {
    const link = await linkFor(run);
    field.value = link;
    // Shown, not focused: the game's keys stay the game's (a click selects it).
    field.hidden = false;
    const copied = await navigator.clipboard?.writeText(link).then(() => true, () => false);
    said.textContent = copied ? 'Copied.' : 'Copy the link from the field.';
    navigator.share?.({title: 'Glimby Pixel', url: link}).catch(() => {});
  });
  share.id = 'share-button';
  showBanner('share', 'The flight is over.', [share, field, said, ...submitControls(() => encode(run))]);
};

// A live session's runs, from the game (main.cpp's page.run): the best run
// with its score goes to the game's card, when it has one.
export const keepRun = async (kind, text, score, game) => {
  if (kind === 'game-over') {
    offerShare(text);
    return;
  }
  try {
    if (kind === 'best') {
      if (await game?.keepBest?.(text, score)) {
        watchBest.hidden = false;
      }
    } else if (kind === 'session') {
      const sessions = (await get('sessions')) ?? [];
      await put('sessions', [...sessions, text].slice(-sessionsKept));
    }
  } catch (refused) {
    notKept('the best run');
  }
};
