// The leaderboard from the page: a flight played stepped, "Submit this
// run" after its game over, the run found in "Scores" marked as the
// player's, and "Watch" opening the viewer on it; all against the real
// glimby-pixel-server serving the site, on a SQLite file of its own.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import test from 'node:test';

import {engines, heldDate, nativeBinary, newContext, openPage, run, untilTitle, waitForState, webDir} from './harness.mjs';
import {flyToGameOver} from './screens.mjs';

// A server of the test's own, on a SQLite file of its own, stopped as the
// test ends: nothing between the tests (the other files' hooks and
// browsers) bears on it.
const startServer = async t => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-scores-'));
  const server = spawn(path.join(path.dirname(nativeBinary), 'glimby-pixel-server'),
                       ['--site', webDir, '--db', path.join(work, 'scores.sqlite'), '--listen', '127.0.0.1:0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  t.after(() => {
    server.kill('SIGTERM');
    fs.rmSync(work, {recursive: true, force: true});
  });
  const [line] = await readline.createInterface({input: server.stdout})[Symbol.asyncIterator]().next()
    .then(({value}) => [value]);
  assert.match(line, /^listening on http:\/\/127\.0\.0\.1:\d+\/$/);
  return line.slice('listening on '.length);
};

for (const engine of engines) {
  test(`${engine}: a flight submitted after its game over is found in Scores, marked, and watched`, {timeout: 120000}, async t => {
    const url = await startServer(t);
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      // A clock that goes on a frame at a time: a live one, which ranks.
      await page.goto(`${url}index.html?steps=${heldDate}&ticking`);
      await waitForState(page, ['running']);
      await page.waitForFunction(() => window.glimbySteps !== undefined);
      await untilTitle(page);
      // Each browser's run its own: a few more frames on the title page.
      await run(page, 1 + 5 * engines.indexOf(engine));
      await page.keyboard.press('a');
      await flyToGameOver(page, 1);

      const name = `${engine} <b>&`;
      await page.locator('#submit-name').fill(name);
      await page.locator('#submit-button').click();
      await page.waitForFunction(() => /^Rank \d+, score 1\.$/.test(document.getElementById('submit-said').textContent));

      // The name as it was sent, shown as text; the entry marked as this
      // browser's.
      await page.keyboard.press('F1');
      await page.getByRole('button', {name: 'Scores'}).click();
      const row = page.locator('#scores-table tr', {hasText: `${name} (you)`});
      await row.waitFor();
      assert.equal(await row.locator('td').nth(2).textContent(), '1');
      assert.ok(await row.evaluate(tr => tr.classList.contains('own')));
      assert.equal(await page.locator('#scores-table b').count(), 0, 'the name is text, not markup');

      const scores = await (await fetch(`${url}api/scores`)).json();
      const entry = scores.scores.find(e => e.name === name);
      const stored = await (await fetch(`${url}api/runs/${entry.id}`)).json();
      const reloaded = page.waitForEvent('load');
      await row.getByRole('button').click();
      await reloaded;
      await page.waitForFunction(() => window.glimbySteps !== undefined);
      assert.equal(new URL(page.url()).hash, `#run=${stored.run}`, 'the viewer plays the stored run');
      await page.locator('#viewer').waitFor({state: 'visible'});
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
