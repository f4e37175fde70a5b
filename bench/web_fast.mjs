// Frames a second the page checks a share link at with &fast, in Chromium
// and Firefox ESR through the web tests' harness: a 20027-frame flight (A,
// then a flap every 34 frames), from the page running to its frame log,
// which must be the native program's. The page runs at the browser's own
// refreshes, as a visitor's does.
//   node bench/web_fast.mjs SITE_DIR NATIVE_BINARY   (make web first)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import zlib from 'node:zlib';

import {engines, nativeRun, newContext, openPage, origin, waitForState} from '../tests/web/harness.mjs';

const repeats = 589;
const frames = 1 + repeats * 34;
const replay = `A\n${'- *33\nY\n'.repeat(repeats)}`;
const link = `#run=${zlib.deflateRawSync(Buffer.from(replay), {level: 9}).toString('base64url')}&fast`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-fast-'));
const file = path.join(work, 'flight.replay');
fs.writeFileSync(file, replay);
const expected = nativeRun(file).log;
fs.rmSync(work, {recursive: true, force: true});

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
      rates.sort((a, b) => a - b);
      console.log(`${engine}: ${frames} frames with &fast: ${rates.map(r => r.toFixed(0)).join(', ')} frames/s` +
                  ` (median ${rates[1].toFixed(0)})`);
    } finally {
      await context.close();
    }
  });
}
