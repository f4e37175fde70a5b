// The web page in headless Chromium: the title and the flight on the canvas,
// keys and taps, a highscore kept across a reload, and a replay whose frame
// log matches the native headless run of the same replay.
//
//   node web_test.mjs WEB_DIR NATIVE_BINARY
//
// WEB_DIR is the output of `make web`, NATIVE_BINARY build/glimby-pixel.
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

const contentTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `${webDir}: no index.html; run make web`);
  assert.ok(fs.existsSync(nativeBinary), `${nativeBinary}: no native program; run make build`);
  server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    const file = name === '/flight.replay' ? replayFile : path.join(webDir, path.normalize(name));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'content-type': contentTypes[path.extname(file)] ?? 'text/plain'});
      response.end(data);
    });
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    timeout: 30000,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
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

const startStopped = async (context, page) => {
  await page.goto(`${origin}/index.html`);
  await waitForState(page, ['running']);
  await page.clock.pauseAt(Date.parse('2026-06-01T12:00:00Z'));
  await runFrames(page, 2);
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

test('on a phone the screens fit crisply, the A button starts a flight and a finger flaps', {timeout: 60000}, async () => {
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
    // The game seeds every gap from the date: a date that stands still gives
    // every pipe the same gap, which a simple rule can fly through.
    await context.addInitScript(() => {
      const now = Date.now();
      Date.now = () => now;
    });
    const page = await openPage(context);
    await startStopped(context, page);
    await page.keyboard.press('a');

    // Fly through two pipes: flap whenever the glimby has sunk to near the
    // bottom of the gap ahead (a flap lifts it about 45 rows), then let it
    // fall onto the next pipe.
    let screens;
    let score = '0';
    for (let frame = 0; frame < 2000 && score !== '2'; frame++) {
      await runFrames(page, 1);
      screens = await readScreens(page);
      score = textAt(screens, 10, 18, 1);
      const gapTop = nextGapTop(screens) ?? 100;
      const top = glimbyTop(screens);
      if (top >= 0 && top + 1 >= gapTop + gapHeight - glimbySize - 9) {
        await page.keyboard.press('a');
      }
    }
    assert.equal(score, '2', 'the flight passes two pipes');
    for (let frame = 0; frame < 600 && textAt(screens, 6, 14, 9) !== 'GAME OVER'; frame++) {
      await runFrames(page, 1);
      screens = await readScreens(page);
    }
    assert.equal(textAt(screens, 6, 14, 9), 'GAME OVER');
    assert.equal(textAt(screens, 11, 18, 2), '2 ');
    assert.equal(textAt(screens, 15, 12, 14), 'NEW HIGHSCORE!');

    // The save reaches IndexedDB a moment later, on its own.
    await page.waitForFunction(savedInIndexedDB, null, {timeout: 10000, polling: 100});
    await page.reload();
    await waitForState(page, ['running']);
    await runFrames(page, 2);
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
