// The highscore: kept across a reload, moved with the game between tabs,
// never lowered (whatever another tab holds, with Web Locks or without),
// damaged records read as no save and replaced, storage cleared while the
// page is open written again, and a browser with no storage at all.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import zlib from 'node:zlib';

import {chromium, firefox} from 'playwright-core';

import {browserHome, consoleText, engines, nativeRun, newContext, openPage, origin, pageState, putRecord, run,
        startStepped, storedHighscore, untilTitle, waitForState, which} from './harness.mjs';
import {flyToGameOver, readScreens, textAt} from './screens.mjs';

const waitForStored = (page, value) =>
  page.waitForFunction(`(${storedHighscore})().then(v => v === ${value})`, null, {timeout: 15000, polling: 100});

const titleHighscore = async page => textAt(await readScreens(page), 19, 18, 2);

for (const engine of engines) {
  test(`${engine}: a new highscore is still there after a reload`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.keyboard.press('a');
      const over = await flyToGameOver(page, 2);
      assert.equal(textAt(over, 11, 18, 2), '2 ');
      assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!');
      assert.match(await page.locator('[aria-live]').textContent(), /GAME OVER[^]*NEW HIGHSCORE!/);
      await waitForStored(page, 2);
      await startStepped(page);
      assert.equal(textAt(await readScreens(page), 17, 15, 9), 'Highscore');
      assert.equal(await titleHighscore(page), '2 ');
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}

// Two tabs of one browser, the game in the first; "Play here" in the second.
const handOver = async (context, query) => {
  const first = await openPage(context);
  await startStepped(first, query);
  const second = await openPage(context);
  await second.goto(`${origin}/index.html?steps=${Date.parse('2026-06-01T12:00:00Z')}${query}`);
  await waitForState(second, ['waiting', 'running']);
  assert.equal(await pageState(second), 'waiting', 'a second tab waits');
  assert.match(await second.locator('#notice-text').textContent(), /already open in another tab/);
  await second.getByRole('button', {name: 'Play here'}).click();
  await waitForState(first, ['elsewhere']);
  assert.match(await first.locator('#notice-text').textContent(), /now open in another tab/);
  await waitForState(second, ['running']);
  await second.waitForFunction(() => window.glimbySteps !== undefined);
  await untilTitle(second);
  return [first, second];
};

const tabCases = [
  ...engines.map(engine => ({engine, name: `${engine}, with Web Locks`, init: null})),
  ...engines.map(engine => ({engine, name: `${engine}, over plain HTTP without Web Locks`,
                             init: () => { delete Navigator.prototype.locks; }})),
];
for (const c of tabCases) {
  test(`${c.name}: one tab at a time runs the game; "Play here" moves it with what was saved`, {timeout: 90000}, async () => {
    const context = await newContext(c.engine);
    try {
      if (c.init) {
        await context.addInitScript(c.init);
      }
      const [first, second] = await handOver(context, '');
      assert.equal(await first.evaluate(() => 'locks' in navigator), c.init === null);
      // A highscore flown in the second tab is saved ...
      await second.keyboard.press('a');
      const over = await flyToGameOver(second, 2);
      assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!');
      await waitForStored(second, 2);
      // ... while the first tab, its highscore in memory still 0, runs no
      // more frames.
      assert.equal(await first.evaluate(() => window.glimbySteps.run(30)), -1, 'no frame runs in the first tab');
      // Back to the first tab: it starts afresh, with the second tab's save.
      await first.getByRole('button', {name: 'Play here'}).click();
      await waitForState(first, ['running']);
      await waitForState(second, ['elsewhere']);
      await first.waitForFunction(() => window.glimbySteps !== undefined);
      await untilTitle(first);
      assert.equal(await titleHighscore(first), '2 ');
      assert.deepEqual(first.problems, []);
      assert.deepEqual(second.problems, []);
    } finally {
      await context.close();
    }
  });
}

test('a stored highscore never goes down: a save lower than what another tab stored in the meantime is dropped', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => { delete Navigator.prototype.locks; });
    const page = await openPage(context);
    await startStepped(page);
    // Another tab saved 2 after this one loaded 0.
    await page.evaluate(putRecord, ['/card/glimbypixel.bin', {timestamp: 'date', mode: 0o100644, contents: [2, 0]}]);
    await page.keyboard.press('a');
    const over = await flyToGameOver(page, 1);
    assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!', 'this tab thinks 1 is new');
    await page.evaluate(() => window.glimbySteps.saved());
    assert.equal(await page.evaluate(storedHighscore), 2, 'the stored 2 stays');
    await startStepped(page);
    assert.equal(await titleHighscore(page), '2 ');
  } finally {
    await context.close();
  }
});

// The best run as the card keeps it: its text and score, null for none.
const storedBest = async () => {
  const request = r => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const db = await request(indexedDB.open('/card', 21));
  try {
    const value = await request(db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/card/runs/best.replay'));
    return value ? {text: new TextDecoder().decode(value.contents), score: value.score} : null;
  } finally {
    db.close();
  }
};

// Two tabs on one card, the other tab's saves made by hand between this
// tab's flights: after each, the kept best run is the best run flown on the
// card, whole (it replays natively to its score), never a worse one; a
// flight that only this tab, from what it loaded, takes for a new highscore
// keeps no run.
test('two tabs on one card: the best run is never replaced by a worse one', {timeout: 120000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => { delete Navigator.prototype.locks; });
    const page = await openPage(context);
    await startStepped(page);
    const rounds = [
      {theirs: 2, mine: 1, best: null},  // the storage test's own: their 2 after this tab loaded 0
      {theirs: null, mine: 3, best: 3},
      {theirs: 5, mine: 4, best: 3},  // their 5 kept no run of this tab's
      {theirs: null, mine: 2, best: 3},  // no new highscore at all
    ];
    for (const [i, r] of rounds.entries()) {
      if (r.theirs !== null) {
        await page.evaluate(putRecord, ['/card/glimbypixel.bin', {timestamp: 'date', mode: 0o100644,
                                                                  contents: [r.theirs, 0]}]);
      }
      if (i === 0) {
        await page.keyboard.press('a');
      } else {
        await run(page, 60);
        await run(page, 1, ['y']);
      }
      await flyToGameOver(page, r.mine);
      await page.evaluate(() => window.glimbySteps.saved());
      const best = await page.evaluate(storedBest);
      assert.equal(best?.score ?? null, r.best, `round ${i + 1}`);
      if (best !== null) {
        assert.deepEqual(nativeRun(`#run=${zlib.deflateRawSync(Buffer.from(best.text)).toString('base64url')}`).save,
                         [r.best, 0], `round ${i + 1}: the kept run replays to its score`);
      }
      assert.equal(await page.locator('#watch-best').evaluate(b => b.hidden), r.best === null, `round ${i + 1}`);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

// Records as earlier builds, other programs or a failing disk may leave
// them under the save file's key.
const damaged = [
  {name: 'a timestamp that is a number', record: {timestamp: 5, mode: 0o100644, contents: [9, 0]}},
  {name: 'a timestamp that is a string', record: {timestamp: 'yesterday', mode: 0o100644, contents: [9, 0]}},
  {name: 'contents that are a number', record: {timestamp: 'date', mode: 0o100644, contents: 9}},
  {name: 'contents that are a Blob', record: 'blob'},
  {name: 'no contents', record: {timestamp: 'date', mode: 0o100644}},
  {name: 'a directory\'s mode', record: {timestamp: 'date', mode: 0o40755, contents: [9, 0]}},
  {name: 'a number for a record', record: 7},
];

test('a damaged record reads as no save and is replaced at the next save', {timeout: 120000}, async () => {
  for (const d of damaged) {
    const context = await newContext('chromium');
    try {
      const page = await openPage(context);
      await page.goto(`${origin}/icons/icon-32.png`);
      await page.evaluate(putRecord, ['/card/glimbypixel.bin', d.record]);
      await startStepped(page);
      assert.equal(await titleHighscore(page), '0 ', `${d.name}: no save`);
      assert.equal(await page.locator('#banner').textContent(), '', `${d.name}: nothing to say`);
      await page.keyboard.press('a');
      const over = await flyToGameOver(page, 1);
      assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!', d.name);
      await waitForStored(page, 1);
      assert.equal(await pageState(page), 'running', d.name);
      assert.deepEqual(page.problems, [], d.name);
    } finally {
      await context.close();
    }
  }
});

test('site storage cleared while the page is open: the next highscore is written again', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    const devtools = await context.newCDPSession(page);
    await devtools.send('Storage.clearDataForOrigin', {origin, storageTypes: 'indexeddb'});
    await page.keyboard.press('a');
    const over = await flyToGameOver(page, 1);
    assert.equal(textAt(over, 15, 12, 14), 'NEW HIGHSCORE!');
    await waitForStored(page, 1);
    await startStepped(page);
    assert.equal(await titleHighscore(page), '1 ', 'kept across the reload');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('without IndexedDB the game runs as with no card and the page says the highscore will not be kept', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
    });
    const page = await openPage(context);
    await startStepped(page);
    assert.equal(await titleHighscore(page), '0 ');
    assert.match(await page.locator('#banner').textContent(), /highscore will not be kept/);
    assert.ok(await page.locator('#banner').isVisible());
    await page.keyboard.press('a');
    await run(page, 2);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score');
    assert.match(await consoleText(page), /Score/);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('with neither Web Locks nor a BroadcastChannel the page says it must be served over HTTPS, and plays', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => {
      delete Navigator.prototype.locks;
      delete window.BroadcastChannel;
    });
    const page = await openPage(context);
    await startStepped(page);
    assert.match(await page.locator('#banner').textContent(), /serve it over HTTPS/);
    await page.keyboard.press('a');
    await run(page, 2);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score');
  } finally {
    await context.close();
  }
});

test('without Web Locks a tab whose lease another tab took (its renewals held up in the background) ends its game', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => { delete Navigator.prototype.locks; });
    const page = await openPage(context);
    await startStepped(page);
    await page.evaluate(() => localStorage.setItem('glimby-pixel-lease',
                                                   JSON.stringify({tab: 'another', until: Date.now() + 60000})));
    await waitForState(page, ['elsewhere']);
    assert.equal(await page.evaluate(() => window.glimbySteps.run(5)), -1, 'no frame runs here any more');
  } finally {
    await context.close();
  }
});

// A browser that blocks the site's storage: Chromium with every cookie
// blocked, Firefox with cookieBehavior 2. sessionStorage, localStorage,
// IndexedDB, the cache and the service worker all throw then.
const blockedContext = async engine => {
  const home = browserHome();
  if (engine === 'chromium') {
    const profile = path.join(home.HOME, 'profile');
    fs.mkdirSync(path.join(profile, 'Default'), {recursive: true});
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
                     JSON.stringify({profile: {default_content_setting_values: {cookies: 2}}}));
    return chromium.launchPersistentContext(profile, {headless: true, env: home, executablePath: which('chromium'),
                                                      args: ['--disable-gpu', '--no-first-run']});
  }
  const browser = await firefox.launch({headless: true, env: home, channel: 'moz-firefox',
                                        executablePath: which('firefox-esr'),
                                        firefoxUserPrefs: {'network.cookie.cookieBehavior': 2}});
  const context = await browser.newContext();
  context.once('close', () => browser.close());
  return context;
};

for (const engine of engines) {
  test(`${engine}: with the site's storage blocked a flight is played and scored; one line says what is not kept`, {timeout: 90000}, async () => {
    const context = await blockedContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      assert.equal(await page.evaluate(() => { try { return sessionStorage.length; } catch (e) { return e.name; } }),
                   'SecurityError', 'storage is blocked');
      await page.keyboard.press('a');
      const over = await flyToGameOver(page, 2);
      assert.equal(textAt(over, 11, 18, 2), '2 ');
      const lines = await page.locator('#banner [data-kind="storage"]').allTextContents();
      assert.equal(lines.length, 1, lines.join(' | '));
      assert.match(lines[0], /highscore.*will not be kept/);
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
