// What the web tests share: the site served from this process, the
// browsers (Chromium and Firefox ESR through playwright-core, WebKitGTK
// through its WebDriver), and the page in its stepping mode, where frames
// run only when a test asks, so that nothing depends on the machine's speed.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chromium, firefox} from 'playwright-core';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const [webDir, nativeBinary] = process.argv.slice(2).map(p => path.resolve(p));
export const replayFile = path.join(here, 'flight.replay');

// The native headless run's frame log of a replay file or a link, on an
// empty card of its own; and that card's save file then.
export const nativeRun = replay => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-native-'));
  try {
    const card = path.join(work, 'card');
    fs.mkdirSync(card);
    const log = path.join(work, 'frames.log');
    execFileSync(nativeBinary, ['--headless', '--replay', replay, '--frame-log', log, '--sd', card]);
    const save = path.join(card, 'glimbypixel.bin');
    return {log: fs.readFileSync(log, 'latin1'), save: fs.existsSync(save) ? [...fs.readFileSync(save)] : null};
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
};

// The frame lines of a frame log (its pages left out).
export const frameLines = text => text.split('\n').filter(line => /^\d+ [0-9a-f]{8}$/.test(line));

// The date the game's clock stands at in stepping mode: every pipe's gap
// comes from it, the same on every run.
export const heldDate = Date.parse('2026-06-01T12:00:00Z');

// --- the site, served as a plain static server does: no Cache-Control,
// a Last-Modified the browser's HTTP cache may keep files by

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};
// What the server answers instead of a file, by path; and whether it is down.
export const served = {replaced: new Map(), down: false, requests: []};
const lastModified = new Date(Date.now() - 30 * 24 * 3600 * 1000).toUTCString();

let server;
export let origin;
const homes = [];
const browsers = new Map();

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `${webDir}: no index.html; run make web`);
  assert.ok(fs.existsSync(nativeBinary), `${nativeBinary}: no native program; run make build`);
  server = http.createServer((request, response) => {
    if (served.down) {
      request.socket.destroy();
      return;
    }
    let name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    if (name.endsWith('/')) {
      name += 'index.html';
    }
    served.requests.push(name);
    const file = name === '/flight.replay' ? replayFile : path.join(webDir, path.normalize(name));
    const headers = {'content-type': contentTypes[path.extname(file)] ?? 'text/plain', 'last-modified': lastModified};
    if (served.replaced.has(name)) {
      response.writeHead(200, headers);
      response.end(served.replaced.get(name));
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  for (const browser of browsers.values()) {
    await (await browser).close();
  }
  server?.close();
  for (const home of homes) {
    fs.rmSync(home, {recursive: true, force: true, maxRetries: 5});
  }
});

// A home directory of the browser's own, not the user's.
export const browserHome = () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-home-'));
  homes.push(home);
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('XDG_')));
  return {...env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache')};
};

export const which = name => execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();

// The engines driven through playwright-core: Chromium over its DevTools
// protocol, Debian's Firefox ESR over WebDriver BiDi.
export const engines = ['chromium', 'firefox'];
export const launch = async engine => {
  if (!browsers.has(engine)) {
    const options = {headless: true, env: browserHome(), timeout: 60000};
    browsers.set(engine, engine === 'chromium'
      ? chromium.launch({...options, executablePath: which('chromium'),
                         args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                                '--disable-component-update', '--disable-sync']})
      : firefox.launch({...options, channel: 'moz-firefox', executablePath: which('firefox-esr')}));
  }
  return browsers.get(engine);
};

export const newContext = async (engine, options = {}) => (await launch(engine)).newContext(options);

export const openPage = async context => {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(error.message));
  page.problems = problems;
  return page;
};

export const pageState = page => page.evaluate(() => document.documentElement.dataset.state);
export const waitForState = (page, states, timeout = 30000) =>
  page.waitForFunction(wanted => wanted.includes(document.documentElement.dataset.state), states, {timeout});

// --- the page stepped through

// Runs `count` frames with the named keys held through them: how many ran.
export const run = (page, count, keys = []) =>
  page.evaluate(([count, keys]) => window.glimbySteps.run(count, keys), [count, keys]);

export const consoleText = page => page.evaluate(() => document.getElementById('console-text').textContent);

// Opens the page in stepping mode and runs frames until the title shows.
export const startStepped = async (page, query = '') => {
  await page.goto(`${origin}/index.html?steps=${heldDate}${query}`);
  await waitForState(page, ['running']);
  await page.waitForFunction(() => window.glimbySteps !== undefined);
  await untilTitle(page);
};

export const untilTitle = async page => {
  for (let frame = 0; frame < 5; frame++) {
    await run(page, 1);
    if ((await consoleText(page)).includes('Glimby Pixel')) {
      return;
    }
  }
  assert.fail('the title shows');
};

// Where a pixel of the top or the bottom screen is shown, in CSS pixels:
// #screens names both screens' places on it in device pixels.
export const pointOf = async (page, screen, px, py) => {
  const box = await page.locator('#screens').boundingBox();
  const {width, place} = await page.evaluate(screen => {
    const screens = document.getElementById('screens');
    return {width: screens.width, place: screens.dataset[screen].split(' ').map(Number)};
  }, screen);
  const ratio = box.width / width;
  const [x, y, w, h] = place;
  const [sw, sh] = screen === 'top' ? [400, 240] : [320, 240];
  return [box.x + (x + (px + 0.5) * w / sw) * ratio, box.y + (y + (py + 0.5) * h / sh) * ratio];
};

// The save file's value in the page's IndexedDB (the layout of the card
// store), null when there is none: run in the page.
export const storedHighscore = async () => {
  const request = r => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const db = await request(indexedDB.open('/card', 21));
  try {
    if (!db.objectStoreNames.contains('FILE_DATA')) {
      return null;
    }
    const value = await request(db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/card/glimbypixel.bin'));
    return value?.contents instanceof Uint8Array ? value.contents[0] | value.contents[1] << 8 : null;
  } finally {
    db.close();
  }
};

// A record put into the card's store as is: run in the page.
export const putRecord = async ([key, value]) => {
  const request = r => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const opening = indexedDB.open('/card', 21);
  opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  const db = await request(opening);
  const transaction = db.transaction('FILE_DATA', 'readwrite');
  const record = value === 'blob' ? {timestamp: new Date(), mode: 0o100644, contents: new Blob(['xx'])} : value;
  if (record && Array.isArray(record.contents)) {
    record.contents = new Uint8Array(record.contents);
  }
  if (record && typeof record.timestamp === 'string' && record.timestamp === 'date') {
    record.timestamp = new Date();
  }
  transaction.objectStore('FILE_DATA').put(record, key);
  await new Promise(resolve => { transaction.oncomplete = resolve; });
  db.close();
};

export const sha256 = data => crypto.createHash('sha256').update(data).digest('hex');
