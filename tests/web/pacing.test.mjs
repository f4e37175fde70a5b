// The pace the page decides at each display refresh: on a display within
// 1% of the handheld's 59.83 Hz exactly one frame per refresh, however the
// refresh times jitter; on any other never two frames in one refresh, at
// the game's own rate where the display is faster. Refresh times are given
// to the page in stepping mode, so the count depends on nothing but them;
// then the same rules with the browser's own refreshes.
import assert from 'node:assert/strict';
import test from 'node:test';

import {engines, newContext, openPage, origin, startStepped, waitForState} from './harness.mjs';
import {frameMs} from './screens.mjs';

// Refresh times at `hz`, each moved by up to `jitter` ms (a fixed sequence),
// as Firefox reports them.
const refreshTimes = (from, hz, count, jitter) => {
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  return Array.from({length: count}, (_, i) => from + i * 1000 / hz + (next() * 2 - 1) * jitter);
};

const displays = [
  {name: '60 Hz', hz: 60, jitter: 0, locked: true},
  {name: '60 Hz with refresh times jittering by 2 ms', hz: 60, jitter: 2, locked: true},
  {name: '59.83 Hz', hz: 268111856 / 4481136, jitter: 0.5, locked: true},
  {name: '59.5 Hz', hz: 59.5, jitter: 0, locked: true},
  {name: '75 Hz', hz: 75, jitter: 1, locked: false},
  {name: '144 Hz', hz: 144, jitter: 0.5, locked: false},
  {name: '50 Hz', hz: 50, jitter: 1, locked: false},
  {name: '58 Hz', hz: 58, jitter: 0, locked: false},
];
// The page learns the display's rate from this many refreshes.
const learning = 40;

for (const engine of engines) {
  test(`${engine}: frames per display refresh, decided by the refresh times alone`, {timeout: 60000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.keyboard.press('a');
      // One display after the other, as if the window moved between them.
      let from = 1000;
      for (const d of displays) {
        const times = refreshTimes(from, d.hz, 400, d.jitter);
        from = times[times.length - 1] + 1000 / d.hz;
        const counts = await page.evaluate(times => times.map(t => window.glimbySteps.refresh(t)), times);
        assert.equal(counts.filter(n => n > 1).length, 0, `${d.name}: no refresh with two frames`);
        const settled = counts.slice(learning);
        const frames = settled.reduce((a, b) => a + b, 0);
        if (d.locked) {
          assert.equal(frames, settled.length, `${d.name}: one frame at every refresh`);
        } else {
          const due = Math.min(settled.length, settled.length * (1000 / d.hz) / frameMs);
          assert.ok(Math.abs(frames - due) <= 2, `${d.name}: ${frames} frames in ${settled.length} refreshes (${due.toFixed(1)})`);
        }
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });

  test(`${engine}: at the browser's own refreshes, never two frames in one`, {timeout: 60000}, async () => {
    const context = await newContext(engine);
    try {
      // Counts the frames the page shows (each is put on #frame) at each
      // refresh, with the refresh's time.
      await context.addInitScript(() => {
        window.refreshes = [];
        let frames = 0;
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function(...args) {
          frames++;
          return put.apply(this, args);
        };
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = callback => request(time => {
          callback(time);
          window.refreshes.push([time, frames]);
          frames = 0;
        });
      });
      const page = await openPage(context);
      await page.goto(`${origin}/index.html`);
      await waitForState(page, ['running']);
      await page.waitForFunction(() => window.refreshes.length >= 200, null, {timeout: 40000, polling: 100});
      const refreshes = (await page.evaluate(() => window.refreshes)).slice(1);
      assert.equal(refreshes.filter(([, n]) => n > 1).length, 0, 'no refresh shows two frames');
      assert.ok(refreshes.some(([, n]) => n === 1), 'frames run');
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
