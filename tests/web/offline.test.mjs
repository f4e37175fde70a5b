// The page as a web app: the start with no network once visited, a new
// build picked up from a plain static server (whose files the browser's
// HTTP cache may hold) and offered between flights, a half-served build
// refused; replays; and the faults said in plain words.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import {engines, frameLines, heldDate, nativeRun, newContext, openPage, origin, pageState, replayFile, run,
        served, sha256, startStepped, untilTitle, waitForState, webDir} from './harness.mjs';

const siteFile = name => fs.readFileSync(path.join(webDir, name), 'utf8');

// The worker of a build whose files are `changed` ({name: contents}): the
// served worker with their digests and a new build id.
const workerFor = (changed, buildId) => {
  let worker = siteFile('service-worker.js').replace(/glimby-pixel-[0-9a-f]{16}/, `glimby-pixel-${buildId}`);
  for (const [name, contents] of Object.entries(changed)) {
    worker = worker.replace(new RegExp(`'${name}': '[0-9a-f]{64}'`), `'${name}': '${sha256(contents)}'`);
  }
  return worker;
};

// Asks the page's worker registration to look for a new build the way the
// page does: it becomes visible again, more than a few minutes later.
const lookForUpdate = page => page.evaluate(() => {
  const now = Date.now.bind(Date);
  Date.now = () => now() + 10 * 60 * 1000;
  document.dispatchEvent(new Event('visibilitychange'));
});

const marker = page => page.evaluate(() => document.querySelector('meta[name="glimby-build"]')?.content ?? null);

for (const engine of engines) {
  test(`${engine}: once visited the page starts with no network; a new build is fetched past the HTTP cache and offered between flights`, {timeout: 120000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 30000});
      const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
      assert.equal(manifest.name, 'Glimby Pixel');
      assert.ok(manifest.id && manifest.description && manifest.screenshots.length > 0, 'id, description, screenshots');
      assert.ok(manifest.icons.some(icon => icon.purpose === 'maskable'), 'a maskable icon');

      served.down = true;
      await context.setOffline(true);
      try {
        await startStepped(page);
        // A replay from the network cannot load: the page says so, not that
        // the game's files are missing.
        await page.goto(`${origin}/index.html?replay=flight.replay`);
        await waitForState(page, ['failed']);
        assert.match(await page.locator('#notice-text').textContent(), /cannot load the replay; check the network/);
      } finally {
        served.down = false;
        await context.setOffline(false);
      }

      // A half-served build (a worker whose page is not there yet) never
      // takes over.
      await startStepped(page);
      served.replaced.set('/service-worker.js', workerFor({'index.html': 'not yet'}, '00000000000000aa'));
      const refused = page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return new Promise(resolve => registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => worker.state === 'redundant' && resolve(true));
        }));
      });
      await lookForUpdate(page);
      assert.ok(await refused, 'the worker of a half-served build is dropped');
      assert.ok(!(await page.evaluate(() => caches.keys())).includes('glimby-pixel-00000000000000aa'));

      // A new build, served with no Cache-Control: the worker gets its files,
      // not the ones the HTTP cache holds.
      const newIndex = siteFile('index.html').replace('<meta charset="utf-8">',
                                                      '<meta charset="utf-8">\n<meta name="glimby-build" content="B">');
      served.replaced.set('/index.html', newIndex);
      served.replaced.set('/service-worker.js', workerFor({'index.html': newIndex}, '0123456789abcdef'));
      await startStepped(page);
      await page.keyboard.press('a');
      await run(page, 3);
      await lookForUpdate(page);
      await page.locator('#banner', {hasText: 'A new version is ready'}).waitFor({timeout: 30000});
      await page.waitForFunction(async () => (await caches.keys()).join() === 'glimby-pixel-0123456789abcdef', null,
                                 {timeout: 10000, polling: 100});  // the old cache is dropped
      // Mid-flight the reload waits for the flight to end.
      await page.getByRole('button', {name: 'Reload'}).click();
      assert.match(await page.locator('#banner').textContent(), /after this flight/);
      assert.equal(await marker(page), null, 'no reload mid-flight');
      // The flight ends on the ground; the page reloads by itself then.
      const reloaded = page.waitForEvent('load');
      await page.evaluate(() => {
        const over = () => document.getElementById('console-text').textContent.includes('GAME OVER');
        for (let frame = 0; frame < 400 && !over(); frame++) {
          window.glimbySteps.run(1);
        }
      }).catch(() => {});
      await reloaded;
      await waitForState(page, ['running']);
      assert.equal(await marker(page), 'B', 'the new build runs');
      // And it is what the worker keeps: the next start, offline, is build B.
      served.replaced.clear();
      served.down = true;
      await context.setOffline(true);
      try {
        await startStepped(page);
        assert.equal(await marker(page), 'B');
      } finally {
        served.down = false;
        await context.setOffline(false);
      }
      assert.deepEqual(page.problems, []);
    } finally {
      served.replaced.clear();
      await context.close();
    }
  });
}

test('a replay in the page gives the frame log of the native headless run', {timeout: 60000}, async () => {
  const expected = nativeRun(replayFile).log;
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await page.goto(`${origin}/index.html?replay=flight.replay&fast`);
    await waitForState(page, ['ended', 'failed'], 60000);
    assert.equal(await pageState(page), 'ended');
    const log = await page.evaluate(() => window.glimbyFrameLog);
    assert.ok(frameLines(expected).length > 500);
    assert.deepEqual(frameLines(log), frameLines(expected), 'frame CRCs');
    assert.equal(log, expected, 'the whole log, console text included');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a fault shows a notice in plain words with a way on, never a black page', {timeout: 60000}, async () => {
  const cases = [
    {name: 'a missing .wasm file', route: '**/glimby-pixel.wasm', says: /files could not be loaded/},
    {name: 'a missing .js file', route: '**/glimby-pixel.js', says: /files could not be loaded/},
    {name: 'a fault of the running game', says: /stopped because of an internal fault.*Reload/s,
     fault: () => setTimeout(() => { throw new WebAssembly.RuntimeError('unreachable'); })},
  ];
  for (const c of cases) {
    const context = await newContext('chromium', {serviceWorkers: 'block'});
    try {
      if (c.route) {
        await context.route(c.route, route => route.fulfill({status: 404, body: ''}));
      }
      const page = await openPage(context);
      await page.goto(`${origin}/index.html?steps=${heldDate}`);
      await waitForState(page, ['failed', 'running']);
      if (c.fault) {
        await page.waitForFunction(() => window.glimbySteps !== undefined);
        await untilTitle(page);
        await page.evaluate(c.fault);
        await waitForState(page, ['failed']);
      }
      assert.equal(await pageState(page), 'failed', c.name);
      const text = await page.locator('#notice-text').textContent();
      assert.match(text, c.says, c.name);
      assert.doesNotMatch(text, /Aborted|Failed to fetch|RuntimeError/, `${c.name}: no internal message`);
      assert.ok(await page.getByRole('button', {name: 'Reload'}).isVisible(), c.name);
    } finally {
      await context.close();
    }
  }
  // Opened as a file, the page says it must be served, without its scripts.
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await page.goto(`file://${path.join(webDir, 'index.html')}`);
    assert.equal(await pageState(page), 'unserved');
    assert.match(await page.locator('#unserved').textContent(), /must be served by a web server.*http\.server/s);
    assert.ok(await page.getByRole('button', {name: 'Reload'}).isVisible());
  } finally {
    await context.close();
  }
});

for (const engine of engines) {
  test(`${engine}: a copy whose index.html a host changed says in one line that offline play is off, and plays online`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    served.replaced.set('/index.html', siteFile('index.html').replace('<head>', '<head>\n<!-- served by a host -->'));
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.getByText('offline play is off: this copy\'s files are not the build\'s', {exact: true})
        .waitFor({state: 'visible', timeout: 30000});
      await page.keyboard.press('a');
      assert.equal(await run(page, 2), 2);
      assert.match(await page.locator('#console-text').textContent(), /Score/);
      assert.deepEqual(page.problems, []);
    } finally {
      served.replaced.delete('/index.html');
      await context.close();
    }
  });
}
