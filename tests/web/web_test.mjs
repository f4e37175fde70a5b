// The web page in headless Chromium: the title and the flight on the canvas,
// keys, taps and a gamepad, the pause, a highscore kept across a reload and
// never lowered by a second tab, the page without storage or its files, the
// screens' size on the viewports players use, frames at display refreshes,
// the start with no network, and a replay whose frame log matches the native
// headless run of the same replay.
//
//   node web_test.mjs SITE_DIR NATIVE_BINARY
//
// SITE_DIR is the folder `make web` serves (build-web/site), NATIVE_BINARY
// build/glimby-pixel.
// Chromium is the one on PATH; the page is served from this process.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import test, {after, before} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, nativeBinary] = process.argv.slice(2).map(p => path.resolve(p));
const replayFile = path.join(here, 'flight.replay');

// --- the game's screens, as the page draws them on its canvas

const topWidth = 400;
const topHeight = 240;
const bottomLeft = 40;  // the bottom screen is centred under the top one
const sky = [150, 150, 255];
const pipeGrey = [100, 100, 100];
const textGrey = 192;
// Settings at their defaults.
const glimbyX = 75;
const glimbySize = 13;
const gapHeight = 70;
const frameMs = 1000 * 4481136 / 268111856;

// The console's glyphs, characters 32 to 126, eight rows of eight bits.
const glyphs = new Map();
{
  const source = fs.readFileSync(path.join(here, '../../platform/font8x8.inc'), 'utf8');
  const rows = [...source.matchAll(/^\{([^}]*)\}/gm)].map(m => m[1].split(',').map(b => Number(b.trim())));
  assert.equal(rows.length, 95);
  rows.forEach((bits, i) => glyphs.set(bits.join(','), String.fromCharCode(32 + i)));
}

// The column of the top screen through the glimby (the canvas counts
// columns from 0, the game from 1).
const glimbyColumn = glimbyX + 5;

// Reads the canvas in the page: the bottom screen's 30 x 40 cells as the bit
// patterns of their glyphs; on the top screen the pixels at the probe points,
// the column through the glimby and every pipe's column at its left edge
// (found on the top row, where every pipe shows).
const readScreens = (page, probes = []) => page.evaluate(({bottomLeft, textGrey, pipeGrey, glimbyColumn, probes}) => {
  const canvas = document.getElementById('frame');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = (x, y) => Array.from(pixels.subarray((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 3));
  const column = x => Array.from({length: 240}, (_, y) => rgb(x, y));
  const isPipe = (x, y) => rgb(x, y).every((v, i) => v === pipeGrey[i]);
  const cells = [];
  for (let row = 0; row < 30; row++) {
    for (let k = 0; k < 40; k++) {
      const bits = [];
      for (let y = 0; y < 8; y++) {
        let byte = 0;
        let i = ((240 + row * 8 + y) * canvas.width + bottomLeft + k * 8) * 4;
        for (let x = 0; x < 8; x++, i += 4) {
          const lit = pixels[i] === textGrey && pixels[i + 1] === textGrey && pixels[i + 2] === textGrey;
          byte = byte * 2 + (lit ? 1 : 0);
        }
        bits.push(byte);
      }
      cells.push(bits.join(','));
    }
  }
  const pipes = [];
  for (let x = 0; x < 400; x++) {
    if (isPipe(x, 0) && (x === 0 || !isPipe(x - 1, 0))) {
      pipes.push({edge: x, column: column(x)});
    }
  }
  return {cells, probes: probes.map(([x, y]) => rgb(x, y)), glimby: column(glimbyColumn), pipes};
}, {bottomLeft, textGrey, pipeGrey, glimbyColumn, probes});

// The bottom screen as 30 lines of text; '?' for a cell that is no glyph.
const consoleLines = screens => {
  const lines = [];
  for (let row = 0; row < 30; row++) {
    let line = '';
    for (let column = 0; column < 40; column++) {
      line += glyphs.get(screens.cells[row * 40 + column]) ?? '?';
    }
    lines.push(line);
  }
  return lines;
};

const textAt = (screens, row, column, length) => consoleLines(screens)[row].substr(column, length);

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

// The glimby is drawn in a colour whose green and blue are equal, unlike the
// sky, the ground and the grass; the pipes' grey is the one such colour it
// never takes. Its top row (from 0), -1 when it is not drawn.
const glimbyTop = screens => screens.glimby.findIndex(([r, g, b]) => g === b && !same([r, g, b], pipeGrey));

// The gap of the pipe next to reach the glimby, or that it is in: the first
// row below the pipe's upper part. Null when no pipe is in reach; a pipe can
// hit the glimby until its left edge has passed glimbyX - 35.
const nextGapTop = screens => {
  const pipe = screens.pipes.find(p => p.edge >= glimbyX - 35);
  return pipe ? pipe.column.findIndex(pixel => !same(pixel, pipeGrey)) : null;
};

// Whether the page's IndexedDB holds the save file, under any database and
// store: run in the page.
const savedInIndexedDB = async () => {
  const request = result => new Promise((resolve, reject) => {
    result.onsuccess = () => resolve(result.result);
    result.onerror = () => reject(result.error);
  });
  for (const {name} of await indexedDB.databases()) {
    const db = await request(indexedDB.open(name));
    for (const store of db.objectStoreNames) {
      const keys = await request(db.transaction(store).objectStore(store).getAllKeys());
      if (keys.some(key => String(key).endsWith('/glimbypixel.bin'))) {
        db.close();
        return true;
      }
    }
    db.close();
  }
  return false;
};

// --- the page, served from here

let server;
let origin;
let browser;
let browserHome;

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};
// What the server answers instead of a file, by path; and whether it is down.
const served = {replaced: new Map(), down: false};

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
    const file = name === '/flight.replay' ? replayFile : path.join(webDir, path.normalize(name));
    const type = contentTypes[path.extname(file)] ?? 'text/plain';
    if (served.replaced.has(name)) {
      response.writeHead(200, {'content-type': type});
      response.end(served.replaced.get(name));
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'content-type': type});
      response.end(data);
    });
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  // Chromium keeps crash reports, settings and caches under the home
  // directory: here one of its own, not the user's.
  browserHome = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-home-'));
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('XDG_')));
  browser = await chromium.launch({
    executablePath: execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    env: {...env, HOME: browserHome, XDG_CONFIG_HOME: path.join(browserHome, '.config'),
          XDG_CACHE_HOME: path.join(browserHome, '.cache')},
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    timeout: 30000,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (browserHome) {
    fs.rmSync(browserHome, {recursive: true, force: true});
  }
});

const openPage = async context => {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(error.message));
  page.problems = problems;
  return page;
};

const waitForState = (page, states, timeout = 20000) =>
  page.waitForFunction(wanted => wanted.includes(document.documentElement.dataset.state), states, {timeout});

// With the page's clock stopped, the game runs only when the test lets time
// pass: one frame at a time, and keys and taps land in a known frame.
const runFrames = async (page, count) => {
  await page.clock.runFor(Math.ceil(count * frameMs));
};

// The game starts once its card is loaded, which takes real time: frames
// until the title is up.
const untilTitle = async page => {
  for (let frame = 0; frame < 300; frame++) {
    await runFrames(page, 1);
    if (textAt(await readScreens(page), 8, 13, 12) === 'Glimby Pixel') {
      return;
    }
    await page.waitForTimeout(10);
  }
  assert.fail('the title shows');
};

const startStopped = async (context, page) => {
  await page.goto(`${origin}/index.html`);
  await waitForState(page, ['running']);
  await page.clock.pauseAt(Date.parse('2026-06-01T12:00:00Z'));
  await untilTitle(page);
};

// Where a bottom-screen pixel is shown, in CSS pixels: #screens names the
// bottom screen's place on it in device pixels.
const pointOfBottom = async (page, px, py) => {
  const box = await page.locator('#screens').boundingBox();
  const {width, bottom} = await page.evaluate(() => {
    const screens = document.getElementById('screens');
    return {width: screens.width, bottom: screens.dataset.bottom.split(' ').map(Number)};
  });
  const ratio = box.width / width;
  const [bx, by, bw, bh] = bottom;
  return [box.x + (bx + (px + 0.5) * bw / 320) * ratio, box.y + (by + (py + 0.5) * bh / 240) * ratio];
};

const tapAt = async (page, px, py) => {
  await page.mouse.click(...await pointOfBottom(page, px, py));
};

// The game seeds every gap from the date: a date that stands still gives
// every pipe the same gap, which a simple rule can fly through.
const holdDate = context => context.addInitScript(() => {
  const now = Date.now();
  Date.now = () => now;
});

// Flies a started flight through `pipes` pipes, then lets it fall onto the
// next: flaps whenever the glimby has sunk to near the bottom of the gap
// ahead (a flap lifts it about 45 rows). The game-over screens.
const flyToGameOver = async (page, pipes) => {
  let screens;
  let score = '0';
  for (let frame = 0; frame < 2000 && score !== String(pipes); frame++) {
    await runFrames(page, 1);
    screens = await readScreens(page);
    score = textAt(screens, 10, 18, 1);
    const gapTop = nextGapTop(screens) ?? 100;
    const top = glimbyTop(screens);
    if (top >= 0 && top + 1 >= gapTop + gapHeight - glimbySize - 9) {
      await page.keyboard.press('a');
    }
  }
  assert.equal(score, String(pipes), `the flight passes ${pipes} pipes`);
  for (let frame = 0; frame < 600 && textAt(screens, 6, 14, 9) !== 'GAME OVER'; frame++) {
    await runFrames(page, 1);
    screens = await readScreens(page);
  }
  assert.equal(textAt(screens, 6, 14, 9), 'GAME OVER');
  return screens;
};

test('the page shows the title, starts a flight on A, flaps on a tap, holds while hidden, ends on START', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);

    const skyPoints = [[0, 0], [200, 100], [399, 150]];
    let screens = await readScreens(page, skyPoints);
    assert.deepEqual(screens.probes, skyPoints.map(() => sky), 'the sky');
    assert.equal(textAt(screens, 8, 13, 12), 'Glimby Pixel');
    assert.equal(textAt(screens, 12, 11, 16), 'Press A to start');
    assert.equal(textAt(screens, 19, 18, 2), '0 ');
    assert.equal(glimbyTop(screens), -1, 'no glimby on the title');

    await page.keyboard.press('a');
    await runFrames(page, 1);
    screens = await readScreens(page);
    assert.equal(textAt(screens, 8, 16, 5), 'Score');
    assert.equal(textAt(screens, 10, 18, 2), '0 ');
    // Screen readers hear the console's text.
    const spoken = page.locator('[aria-live]');
    assert.equal(await spoken.getAttribute('aria-live'), 'polite');
    assert.match(await spoken.textContent(), /^Score\n0$/m);
    const start = glimbyTop(screens);
    assert.ok(start > 0, 'the glimby is drawn');

    // Left alone it falls; a tap on the bottom screen throws it up again.
    await runFrames(page, 40);
    const fallen = glimbyTop(await readScreens(page));
    assert.ok(fallen > start, `the glimby falls (${start} -> ${fallen})`);
    await tapAt(page, 160, 200);
    await runFrames(page, 6);
    const risen = glimbyTop(await readScreens(page));
    assert.ok(risen < fallen - 10, `a tap flaps (${fallen} -> ${risen})`);

    // A hidden page holds the game; it goes on where it was once visible.
    const setHidden = hidden => page.evaluate(hidden => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await runFrames(page, 3);
    const held = glimbyTop(await readScreens(page));
    await runFrames(page, 30);
    assert.equal(glimbyTop(await readScreens(page)), held, 'nothing moves while the page is hidden');
    await setHidden(false);
    await runFrames(page, 30);
    assert.notEqual(glimbyTop(await readScreens(page)), held, 'the flight goes on when the page is visible');

    // START (Enter) ends the game; the page says so and offers a new one.
    await page.keyboard.press('Enter');
    await runFrames(page, 2);
    await waitForState(page, ['ended']);
    assert.match(await page.locator('#notice-text').textContent(), /ended/);
    assert.ok(await page.getByRole('button', {name: 'Play again'}).isVisible());
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone the A button starts a flight and a finger flaps', {timeout: 60000}, async () => {
  const context = await browser.newContext({
    viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);

    await page.getByRole('button', {name: 'A', exact: true}).tap();
    await runFrames(page, 1);
    let screens = await readScreens(page);
    assert.equal(textAt(screens, 8, 16, 5), 'Score');
    await runFrames(page, 40);
    const fallen = glimbyTop(await readScreens(page));
    await page.touchscreen.tap(...await pointOfBottom(page, 160, 200));
    await runFrames(page, 6);
    screens = await readScreens(page);
    assert.ok(glimbyTop(screens) < fallen - 10, 'a finger on the bottom screen flaps');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a new highscore is still there after a reload', {timeout: 90000}, async () => {
  const context = await browser.newContext();
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    await holdDate(context);
    const page = await openPage(context);
    await startStopped(context, page);
    await page.keyboard.press('a');
    let screens = await flyToGameOver(page, 2);
    assert.equal(textAt(screens, 11, 18, 2), '2 ');
    assert.equal(textAt(screens, 15, 12, 14), 'NEW HIGHSCORE!');
    assert.match(await page.locator('[aria-live]').textContent(), /GAME OVER[^]*NEW HIGHSCORE!/);

    // The save reaches IndexedDB a moment later, on its own.
    await page.waitForFunction(savedInIndexedDB, null, {timeout: 10000, polling: 100});
    await page.reload();
    await waitForState(page, ['running']);
    await untilTitle(page);
    screens = await readScreens(page);
    assert.equal(textAt(screens, 17, 15, 9), 'Highscore');
    assert.equal(textAt(screens, 19, 18, 2), '2 ');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a replay in the page gives the frame log of the native headless run', {timeout: 60000}, async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-test-'));
  const context = await browser.newContext();
  try {
    const card = path.join(work, 'card');
    fs.mkdirSync(card);
    const nativeLog = path.join(work, 'native.log');
    execFileSync(nativeBinary, ['--headless', '--replay', replayFile, '--frame-log', nativeLog, '--sd', card]);
    const expected = fs.readFileSync(nativeLog, 'utf8');

    const page = await openPage(context);
    await page.goto(`${origin}/index.html?replay=flight.replay&fast`);
    await waitForState(page, ['ended', 'failed'], 40000);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'ended');
    const log = await page.evaluate(() => window.glimbyFrameLog);
    const frames = text => text.split('\n').filter(line => /^\d+ [0-9a-f]{8}$/.test(line));
    assert.ok(frames(expected).length > 500);
    assert.deepEqual(frames(log), frames(expected), 'frame CRCs');
    assert.equal(log, expected, 'the whole log, console text included');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
});

test('one tab at a time runs the game: a second tab waits, "play here" moves the game, nothing saved is lowered', {timeout: 120000}, async () => {
  const context = await browser.newContext();
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    await holdDate(context);
    const first = await openPage(context);
    await startStopped(context, first);

    // The game is open here: a second tab says so and starts nothing.
    const second = await openPage(context);
    await second.goto(`${origin}/index.html`);
    await waitForState(second, ['waiting', 'running']);
    assert.equal(await second.evaluate(() => document.documentElement.dataset.state), 'waiting');
    assert.match(await second.locator('#notice-text').textContent(), /already open in another tab/);

    // "Play here" ends the game in the first tab, which says so.
    await second.getByRole('button', {name: 'Play here'}).click();
    await waitForState(first, ['elsewhere']);
    assert.match(await first.locator('#notice-text').textContent(), /now open in another tab/);
    await waitForState(second, ['running']);
    await untilTitle(second);

    // A highscore flown in the second tab is saved ...
    await second.keyboard.press('a');
    const over = await flyToGameOver(second, 2);
    assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!');
    await second.waitForFunction(savedInIndexedDB, null, {timeout: 10000, polling: 100});

    // ... and the first tab, its highscore in memory still 0, runs no more.
    const frozen = await readScreens(first);
    await first.bringToFront();
    await first.keyboard.press('a');
    await runFrames(first, 30);
    assert.deepEqual(await readScreens(first), frozen, 'no frame runs in the first tab');

    // Back to the first tab: it starts afresh, with the second tab's save.
    await first.getByRole('button', {name: 'Play here'}).click();
    await waitForState(first, ['running']);
    await waitForState(second, ['elsewhere']);
    await untilTitle(first);
    const title = await readScreens(first);
    assert.equal(textAt(title, 17, 15, 9), 'Highscore');
    assert.equal(textAt(title, 19, 18, 2), '2 ');
    assert.deepEqual(first.problems, []);
    assert.deepEqual(second.problems, []);
  } finally {
    await context.close();
  }
});

test('without IndexedDB the game runs as with no card and the page says the highscore will not be kept', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
    });
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);
    const screens = await readScreens(page);
    assert.equal(textAt(screens, 8, 13, 12), 'Glimby Pixel');
    assert.equal(textAt(screens, 19, 18, 2), '0 ');
    assert.match(await page.locator('#banner').textContent(), /highscore will not be kept/);
    assert.ok(await page.locator('#banner').isVisible());
    await page.keyboard.press('a');
    await runFrames(page, 2);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'running');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a fault shows a notice in plain words with a way on, never a black page', {timeout: 60000}, async () => {
  const cases = [
    {name: 'a missing .wasm file', url: () => `${origin}/index.html`, route: '**/glimby-pixel.wasm',
     says: /files could not be loaded/, action: 'Reload'},
    {name: 'a missing .js file', url: () => `${origin}/index.html`, route: '**/glimby-pixel.js',
     says: /files could not be loaded/, action: 'Reload'},
    {name: 'a file:// address', url: () => `file://${path.join(webDir, 'index.html')}`,
     says: /must be served by a web server.*http\.server/s, action: 'Reload'},
    {name: 'a fault of the running game', url: () => `${origin}/index.html`,
     fault: () => setTimeout(() => { throw new WebAssembly.RuntimeError('unreachable'); }),
     says: /stopped because of an internal fault.*Reload/s, action: 'Reload'},
  ];
  for (const c of cases) {
    const context = await browser.newContext({serviceWorkers: 'block'});
    try {
      if (c.route) {
        await context.route(c.route, route => route.fulfill({status: 404, body: ''}));
      }
      const page = await openPage(context);
      await page.goto(c.url());
      await waitForState(page, ['failed', 'running', 'ended']);
      if (c.fault) {
        await page.waitForFunction(() => document.getElementById('console-text').textContent !== '');
        await page.evaluate(c.fault);
      }
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'failed', c.name);
      const text = await page.locator('#notice-text').textContent();
      assert.match(text, c.says, c.name);
      assert.doesNotMatch(text, /Aborted|Failed to fetch|RuntimeError/, `${c.name}: no internal message`);
      assert.ok(await page.getByRole('button', {name: c.action}).isVisible(), c.name);
    } finally {
      await context.close();
    }
  }
});

// The viewports players use, and the share of the viewport's limiting
// dimension the screens took before the page filled it.
const viewports = [
  {name: 'a maximised desktop browser', width: 1920, height: 937, ratio: 1, touch: false, before: 0.51},
  {name: 'a 1280 x 800 laptop', width: 1280, height: 800, ratio: 1, touch: false, before: 0.60},
  {name: 'a phone in landscape', width: 844, height: 390, ratio: 3, touch: true, before: 0.41},
  {name: 'a phone in portrait', width: 390, height: 844, ratio: 3, touch: true, before: 0.68},
  {name: 'a 320 px wide phone', width: 320, height: 568, ratio: 2, touch: true, before: 0.68},
  {name: 'a tablet in landscape', width: 1180, height: 820, ratio: 2, touch: true, before: 0.5},
];

test('on every viewport the screens fill at least 85% of it, sharp, with the buttons beside or below', {timeout: 90000}, async () => {
  for (const v of viewports) {
    const context = await browser.newContext({
      viewport: {width: v.width, height: v.height}, deviceScaleFactor: v.ratio, isMobile: v.touch, hasTouch: v.touch});
    try {
      const page = await openPage(context);
      await page.goto(`${origin}/index.html`);
      await waitForState(page, ['running']);
      await page.waitForFunction(() => document.getElementById('console-text').textContent.includes('Glimby Pixel'));
      const box = await page.locator('#screens').boundingBox();
      const shown = await page.evaluate(() => {
        const screens = document.getElementById('screens');
        const context = screens.getContext('2d');
        const bottom = screens.dataset.bottom.split(' ').map(Number);
        const [bx, by, , bh] = bottom;
        const pixel = (x, y) => Array.from(context.getImageData(x, y, 1, 1).data.subarray(0, 3));
        return {width: screens.width, height: screens.height, layout: screens.dataset.layout, bottom,
                frameLine: pixel(bx - 1, by + bh / 2)};
      });
      const share = Math.max(box.width / v.width, box.height / v.height);
      assert.ok(share >= 0.85 && share >= v.before, `${v.name}: the screens use ${Math.round(share * 100)}%`);
      assert.ok(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= v.width + 0.5 &&
                box.y + box.height <= v.height + 0.5, `${v.name}: the screens fit`);
      // The canvas is drawn in device pixels, so the game's pixels are
      // placed by the page, not smeared by the browser's scaling.
      assert.ok(Math.abs(shown.width - box.width * v.ratio) <= 1 && Math.abs(shown.height - box.height * v.ratio) <= 1,
                `${v.name}: ${shown.width} x ${shown.height} device pixels in ${box.width} x ${box.height}`);
      const perPixel = shown.bottom[2] / 320;
      assert.ok(perPixel >= 0.8, `${v.name}: ${perPixel} device pixels per game pixel`);
      if (v.width > v.height && !v.touch) {
        assert.equal(shown.layout, 'side', `${v.name}: side by side is larger`);
      }
      // A dim line frames the touch screen.
      const grey = shown.frameLine;
      assert.ok(grey[0] > 20 && grey[0] < 128 && grey[0] === grey[1] && grey[1] === grey[2],
                `${v.name}: the touch screen's frame (${grey})`);

      const buttons = await page.locator('.keys button, #tools button').evaluateAll(list => list
        .filter(b => !b.hidden && b.offsetParent !== null)
        .map(b => ({name: b.textContent || b.getAttribute('aria-label'), side: b.closest('#pad-left') ? 'left' : 'right',
                    keys: b.closest('.keys') !== null, ...b.getBoundingClientRect().toJSON()})));
      const overlaps = b => b.x < box.x + box.width && b.right > box.x && b.y < box.y + box.height && b.bottom > box.y;
      if (!v.touch) {
        assert.ok(buttons.every(b => !b.keys), `${v.name}: no touch buttons`);
        continue;
      }
      assert.ok(buttons.filter(b => b.keys).length === 6, `${v.name}: the touch buttons show`);
      for (const b of buttons) {
        assert.ok(b.x >= 0 && b.y >= 0 && b.right <= v.width && b.bottom <= v.height, `${v.name}: ${b.name} fits`);
        assert.ok(!overlaps(b), `${v.name}: ${b.name} is off the screens`);
        if (v.width > v.height) {
          assert.ok(b.side === 'left' ? b.right <= box.x : b.x >= box.x + box.width,
                    `${v.name}: ${b.name} beside the screens, on the ${b.side}`);
        } else {
          assert.ok(b.y >= box.y + box.height, `${v.name}: ${b.name} below the screens`);
        }
      }
      assert.deepEqual(page.problems, [], v.name);
    } finally {
      await context.close();
    }
  }
});

test('Escape, P and the pause button hold the game; F1 and "?" show the keys; the fullscreen button', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);
    await page.keyboard.press('a');
    await runFrames(page, 10);
    const paused = () => page.evaluate(() => document.documentElement.classList.contains('paused'));

    for (const [pause, resume] of [['Escape', 'p'], ['p', 'Escape']]) {
      await page.keyboard.press(pause);
      await runFrames(page, 2);
      assert.ok(await paused(), `${pause} pauses`);
      assert.ok(await page.locator('#paused').isVisible());
      const held = await readScreens(page);
      // No frame runs and no key reaches the game, START neither.
      await page.keyboard.press('a');
      await page.keyboard.press('Enter');
      await runFrames(page, 40);
      assert.deepEqual(await readScreens(page), held, 'nothing moves while paused');
      await page.keyboard.press(resume);
      await runFrames(page, 3);
      assert.ok(!(await paused()), `${resume} goes on`);
      assert.notDeepEqual((await readScreens(page)).glimby, held.glimby, 'the flight goes on');
      assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'running');
      await page.keyboard.press('a');
    }

    await page.getByRole('button', {name: 'Pause'}).click();
    await runFrames(page, 2);
    assert.ok(await paused(), 'the pause button pauses');
    await page.getByRole('button', {name: 'Pause'}).click();
    await runFrames(page, 2);
    assert.ok(!(await paused()), 'and goes on');

    // The help panel holds the game while it is open.
    await page.keyboard.press('F1');
    assert.ok(await page.getByRole('dialog').isVisible(), 'F1 opens the help');
    assert.match(await page.getByRole('dialog').textContent(), /Escape or P.*pause/s);
    await runFrames(page, 2);
    assert.ok(await paused(), 'the help pauses');
    await page.keyboard.press('Escape');
    assert.ok(!(await page.getByRole('dialog').isVisible()), 'Escape closes the help');
    assert.ok(await paused(), 'and the game stays paused');
    await page.getByRole('button', {name: 'Help'}).click();
    assert.ok(await page.getByRole('dialog').isVisible(), '"?" opens the help');
    await page.getByRole('button', {name: 'Close'}).click();

    await page.getByRole('button', {name: 'Fullscreen'}).click();
    await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000});
    await page.getByRole('button', {name: 'Fullscreen'}).click();
    await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000});
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a gamepad plays: east is A, triggers and sticks flap, Start is START, the middle button pauses; plugged in while the page runs', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    // A standard gamepad the test holds, none until it is plugged in.
    await context.addInitScript(() => {
      const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                   buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
      window.testPad = {plugged: false, pad, set: (index, pressed) => {
        pad.buttons[index] = {pressed, value: pressed ? 1 : 0};
      }};
      navigator.getGamepads = () => [window.testPad.plugged ? pad : null, null, null, null];
    });
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);
    const press = async index => {
      await page.evaluate(index => window.testPad.set(index, true), index);
      await runFrames(page, 2);
      await page.evaluate(index => window.testPad.set(index, false), index);
      await runFrames(page, 2);
    };
    await page.evaluate(() => { window.testPad.plugged = true; });
    await press(1);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score', 'east (A) starts a flight');
    // A trigger (ZR) and the left stick pushed up (the Circle Pad) flap.
    const flaps = async (name, push, letGo) => {
      await runFrames(page, 40);
      const fallen = glimbyTop(await readScreens(page));
      await page.evaluate(push);
      await runFrames(page, 2);
      await page.evaluate(letGo);
      await runFrames(page, 4);
      const risen = glimbyTop(await readScreens(page));
      assert.ok(risen < fallen - 10, `${name} flaps (${fallen} -> ${risen})`);
    };
    await flaps('the right trigger', () => { window.testPad.pad.buttons[7] = {pressed: true, value: 0.9}; },
                () => { window.testPad.pad.buttons[7] = {pressed: false, value: 0}; });
    await flaps('the left stick', () => { window.testPad.pad.axes[1] = -0.8; },
                () => { window.testPad.pad.axes[1] = 0; });
    await press(16);
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('paused')), 'the middle button pauses');
    await press(16);
    assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('paused'))), 'and goes on');
    await press(9);
    await waitForState(page, ['ended']);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('on a 60 Hz display every refresh shows one new frame, now and then none, never two', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    await context.clock.install({time: Date.parse('2026-06-01T11:00:00Z')});
    const page = await openPage(context);
    await startStopped(context, page);
    // A display refreshing at exactly 60 Hz, and a count of the game's
    // frames (each is put on #frame) per refresh.
    await page.evaluate(() => {
      window.framesPerRefresh = [];
      let frames = 0;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        frames++;
        return put.apply(this, args);
      };
      const period = 1000 / 60;
      let last = 0;
      window.requestAnimationFrame = callback => {
        const now = performance.now();
        const next = Math.max((Math.floor(now / period) + 1) * period, last + period);
        last = next;
        return setTimeout(() => {
          window.framesPerRefresh.push(frames);
          frames = 0;
          callback(next);
        }, next - now);
      };
    });
    await page.clock.runFor(10000);
    // The first refreshes still ran on the browser's own.
    const counts = (await page.evaluate(() => window.framesPerRefresh)).slice(2);
    const refreshes = counts.length;
    const frames = counts.reduce((a, b) => a + b, 0);
    assert.ok(refreshes >= 595 && refreshes <= 600, `${refreshes} refreshes in 10 s`);
    // 59.83 frames a second against 60 refreshes: one refresh in about 355
    // has no new frame.
    assert.equal(counts.filter(n => n > 1).length, 0, 'no refresh with two new frames');
    const empty = counts.filter(n => n === 0).length;
    assert.ok(empty <= 3, `${empty} refreshes with no new frame`);
    const expected = refreshes * (1000 / 60) / frameMs;
    assert.ok(Math.abs(frames - expected) <= 2, `${frames} frames in ${refreshes} refreshes (${expected.toFixed(1)})`);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('once visited the page starts with no network, and picks up a new build when one is served', {timeout: 60000}, async () => {
  const context = await browser.newContext();
  try {
    const page = await openPage(context);
    await page.goto(`${origin}/index.html`);
    await waitForState(page, ['running']);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 20000});
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.name, 'Glimby Pixel');
    assert.ok(manifest.icons.some(icon => icon.sizes === '512x512'));

    const title = () => page.waitForFunction(
      () => document.getElementById('console-text').textContent.includes('Glimby Pixel'), null, {timeout: 20000});
    await title();
    served.down = true;
    await context.setOffline(true);
    try {
      await page.reload();
      await waitForState(page, ['running']);
      await title();
    } finally {
      served.down = false;
      await context.setOffline(false);
    }

    // A new build: a new worker, whose cache replaces the old one.
    const cacheNames = () => page.evaluate(() => caches.keys());
    const [before] = await cacheNames();
    const worker = fs.readFileSync(path.join(webDir, 'service-worker.js'), 'utf8');
    served.replaced.set('/service-worker.js', worker.replace(/glimby-pixel-[0-9a-f]+/, 'glimby-pixel-0123456789abcdef'));
    try {
      // Asked from a light page in the worker's scope: Chromium is slow to
      // start an update asked for by a page that is busy running the game.
      const other = await context.newPage();
      await other.goto(`${origin}/manifest.webmanifest`);
      await other.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForFunction(async () => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === 'glimby-pixel-0123456789abcdef';
      }, null, {timeout: 20000, polling: 100});
      await page.locator('#banner', {hasText: 'A new version'}).waitFor({timeout: 10000});
      assert.ok(await page.getByRole('button', {name: 'Reload'}).isVisible(), 'the page offers the new build');
    } finally {
      served.replaced.clear();
    }
    assert.notEqual(before, 'glimby-pixel-0123456789abcdef');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});
