// Frames a second the page checks a share link at with &fast, in Chromium,
// Firefox ESR and WebKitGTK through the web tests' harness: a 20027-frame
// flight (A, then a flap every 34 frames), from the page running to its
// frame log, which must be the native program's; three runs each. The page
// runs at the browser's own refreshes, as a visitor's does.
//   node bench/web_fast.mjs SITE_DIR NATIVE_BINARY   (make web first; part of make bench)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import zlib from 'node:zlib';

import {engines, nativeRun, newContext, openPage, origin, waitForState} from '../tests/web/harness.mjs';
import {startX, stop, webDriver} from '../tests/web/webkit_driver.mjs';

const repeats = 589;
const frames = 1 + repeats * 34;
const replay = `A\n${'- *33\nY\n'.repeat(repeats)}`;
const link = `#run=${zlib.deflateRawSync(Buffer.from(replay), {level: 9}).toString('base64url')}&fast`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-fast-'));
const file = path.join(work, 'flight.replay');
fs.writeFileSync(file, replay);
const expected = nativeRun(file).log;
fs.rmSync(work, {recursive: true, force: true});

const say = (engine, rates) => {
  rates.sort((a, b) => a - b);
  console.log(`${engine}: ${frames} frames with &fast: ${rates.map(r => r.toFixed(0)).join(', ')} frames/s` +
              ` (median ${rates[1].toFixed(0)})`);
};

for (const engine of engines) {
  test(`${engine}: ${frames} frames of a link with &fast`, {timeout: 600000}, async () => {
    const context = await newContext(engine);
    try {
      const rates = [];
      for (let run = 0; run < 3; run++) {
        const page = await openPage(context);
        await page.goto(`${origin}/index.html${link}`);
        await waitForState(page, ['running']);
        const started = Date.now();
        await page.waitForFunction(() => window.glimbyFrameLog !== undefined, null, {timeout: 600000, polling: 5});
        const seconds = (Date.now() - started) / 1000;
        assert.equal(await page.evaluate(() => window.glimbyFrameLog), expected, 'the native frame log');
        rates.push(frames / seconds);
        await page.close();
      }
      say(engine, rates);
    } finally {
      await context.close();
    }
  });
}

// WebKitGTK through its WebDriver, which has no waiting in the page: the
// bench asks for the log every 5 ms, as playwright polls the others.
test(`webkitgtk: ${frames} frames of a link with &fast`, {timeout: 600000}, async () => {
  const x = await startX();
  try {
    const browser = await webDriver(x.display);
    try {
      const rates = [];
      for (let run = 0; run < 3; run++) {
        await browser.goto('about:blank');
        await browser.goto(`${origin}/index.html${link}`);
        const state = () => browser.evaluate('return document.documentElement.dataset.state');
        for (let tries = 0; tries < 6000 && (await state()) !== 'running'; tries++) {
          await new Promise(resolve => setTimeout(resolve, 5));
        }
        assert.equal(await state(), 'running');
        const started = Date.now();
        while (!(await browser.evaluate('return window.glimbyFrameLog !== undefined'))) {
          assert.ok(Date.now() - started < 600000, 'the frame log within 10 minutes');
          await new Promise(resolve => setTimeout(resolve, 5));
        }
        const seconds = (Date.now() - started) / 1000;
        assert.equal(await browser.evaluate('return window.glimbyFrameLog'), expected, 'the native frame log');
        rates.push(frames / seconds);
      }
      say('webkitgtk', rates);
    } finally {
      await browser.close();
    }
  } finally {
    await stop(x.server);
  }
});
