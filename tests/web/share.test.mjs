// Share links and the viewer, stepped frame by frame: the hand-written
// replays as ?replay= and as links, fast and watched, to the native headless
// run's frame log; bad links said in one line; "Share this run" after a game
// over, the best run kept and watched; the viewer's controls and its seeks
// in a run of an hour; the size of a one-minute flight's link.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import zlib from 'node:zlib';

import {engines, frameLines, heldDate, here, nativeRun, newContext, openPage, origin, run, served, startStepped,
        waitForState} from './harness.mjs';
import {flyToGameOver, frameMs, textAt} from './screens.mjs';

// A share link's DATA as docs/replays.md gives it, made here with zlib.
const linkData = text => zlib.deflateRawSync(Buffer.from(text), {level: 9}).toString('base64url');
const runOfLink = link => zlib.inflateRawSync(Buffer.from(link.slice(link.indexOf('#run=') + 5).split('&')[0],
                                                           'base64url')).toString('latin1');

// The page at `address` (after ?steps=DATE), once it runs.
const openStepped = async (context, address) => {
  const page = await openPage(context);
  await page.goto(`${origin}/index.html?steps=${heldDate}${address}`);
  await waitForState(page, ['running', 'failed']);
  await page.waitForFunction(() =>
    window.glimbySteps !== undefined || document.documentElement.dataset.state === 'failed');
  return page;
};

// Display refreshes at the handheld's rate, given in the page, until the
// frame log is there: how many it took (the page's own pacing decides the
// frames of each: one a refresh, all that fit when fast, the viewer's
// first pass in slices).
const refreshUntilLog = (page, most) => page.evaluate(([most, frameMs]) => {
  for (let i = 1; i <= most; i++) {
    window.glimbySteps.refresh(1000 + i * frameMs);
    if (window.glimbyFrameLog !== undefined) {
      return i;
    }
  }
  return -1;
}, [most, frameMs]);

// Frames run by steps (the viewer: its first pass) until the frame log is there.
const stepUntilLog = async (page, chunk = 5000) => {
  for (let i = 0; i < 1000; i++) {
    const {logged, failed} = await page.evaluate(() => ({
      logged: window.glimbyFrameLog !== undefined,
      failed: document.documentElement.dataset.state === 'failed' && document.getElementById('notice-text').textContent,
    }));
    assert.equal(failed, false, 'the page plays');
    if (logged) {
      return;
    }
    await run(page, chunk);
  }
  assert.fail('the frame log comes');
};

const viewerState = page => page.evaluate(() => window.glimbyViewer.state);

// The hand-written replays, served beside the page; and one whose comment
// is Latin-1 and as long as a line may be (4096 bytes), which is read as
// bytes, not as text (as UTF-8, its é would make the line too long).
const replays = [
  ...[path.join(here, 'flight.replay'), path.join(here, '..', 'replays', 'first_run.replay'),
      path.join(here, '..', 'replays', 'second_run.replay')]
    .map(file => ({name: path.basename(file), bytes: fs.readFileSync(file)})),
  {name: 'latin1.replay', bytes: Buffer.concat([Buffer.from('A\n# caf'), Buffer.from([0xe9]),
                                                Buffer.from(` ${'-'.repeat(4096 - 7)}\n- *150\nA\n- *150\n`)])},
];

for (const engine of engines) {
  test(`${engine}: the hand-written replays, as ?replay= and as links, fast and watched, give the native frame log`, {timeout: 240000}, async () => {
    const context = await newContext(engine);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-replays-'));
    try {
      for (const replay of replays) {
        const name = `/${replay.name}`;
        const text = replay.bytes;
        const file = path.join(work, replay.name);
        fs.writeFileSync(file, text);
        served.replaced.set(name, text);
        const expected = nativeRun(file).log;
        assert.ok(frameLines(expected).length > 100, `${name}: a run of frames`);
        const link = `#run=${linkData(text)}`;
        assert.equal(nativeRun(`${origin}/index.html${link}`).log, expected,
                     `${name}: the native program reads the link`);
        for (const address of [`&replay=${name}`, `&replay=${name}&fast`, link, `${link}&fast`]) {
          for (const driven of ['steps', 'refreshes']) {
            const what = `${name} ${address.slice(0, 20)} by ${driven}`;
            const page = await openStepped(context, address);
            if (driven === 'steps') {
              await stepUntilLog(page, 500);
            } else {
              assert.ok(await refreshUntilLog(page, 20 * frameLines(expected).length) > 0, what);
            }
            assert.equal(await page.evaluate(() => window.glimbyFrameLog), expected, what);
            assert.deepEqual(page.problems, [], what);
            await page.close();
          }
        }
        served.replaced.delete(name);
      }
    } finally {
      await context.close();
      fs.rmSync(work, {recursive: true, force: true});
    }
  });

  test(`${engine}: a bad link is said in one line and nothing plays`, {timeout: 60000}, async () => {
    const context = await newContext(engine);
    try {
      // Said as the native program says it: the link (the page's hash, by
      // its first 57 characters and "…" when longer than 58), then what is
      // wrong.
      const named = hash => (hash.length > 58 ? `${hash.slice(0, 57)}…` : hash);
      const data = linkData('A\n- *30\n');
      const jump = `#run=${linkData('A\nJUMP\n')}`;
      const huge = `#run=${linkData('-'.repeat(64 * 1024 * 1024 + 1))}&fast`;
      const bad = [
        [`#run=${data.slice(0, -3)}`, `#run=${data.slice(0, -3)}: the link is cut short (its compressed run ends early)`],
        [`#run=${data.slice(0, 1)}`,
         `#run=${data.slice(0, 1)}: the link is cut short (its base64url data ends in a lone letter)`],
        ['#run=AQIA*f9BCg', '#run=AQIA*f9BCg: bad base64url data: \'*\' is no letter of it'],
        ['#run=', '#run=: the link holds no run (nothing after #run=)'],
        [huge, `${named(huge)}: the run inflates past 64 MB`],
        [jump, `${jump}:2: unknown token 'JUMP'`],
      ];
      for (const [hash, says] of bad) {
        const page = await openPage(context);
        await page.goto(`${origin}/index.html?steps=${heldDate}${hash}`);
        await waitForState(page, ['failed']);
        assert.equal(await page.locator('#notice-text').textContent(), says, named(hash));
        assert.equal(await page.evaluate(() => window.glimbySteps?.run(10) ?? 0), 0, `${named(hash)}: no frame runs`);
        assert.equal(await page.locator('#viewer').isVisible(), false, `${named(hash)}: no viewer`);
        await page.close();
      }
    } finally {
      await context.close();
    }
  });
}

test('the viewer: its controls and keys, no game input while watching, the line of each frame', {timeout: 90000}, async () => {
  const context = await newContext('chromium');
  try {
    // Half a minute of flights, each restarted by Y after 34 frames.
    const frames = 1 + 60 * 34;
    const page = await openStepped(context, `#run=${linkData('A\n' + '- *33\nY\n'.repeat(60))}`);
    assert.ok(await page.locator('#viewer').isVisible(), 'the viewer\'s bar');
    assert.match(await page.locator('#viewer-line').textContent(), /^playing the run through: \d+%$/);
    await stepUntilLog(page, 100);
    let state = await viewerState(page);
    assert.deepEqual([state.prepared, state.frames, state.position, state.playing], [true, frames, 1, true]);
    // Watching plays at the game's pace: a frame's time is a frame.
    assert.equal(await run(page, 10), 10);
    assert.equal((await viewerState(page)).position, 11);

    const at = async () => (await viewerState(page)).position;
    await page.keyboard.press('k');
    assert.equal((await viewerState(page)).playing, false, 'K pauses');
    assert.equal(await run(page, 10), 0, 'nothing plays while paused');
    assert.match(await page.locator('#viewer-line').textContent(),
                 new RegExp(`^frame 11 of ${frames}  0:00\\.16 of .*  1x  paused  `));
    // The pause's keys play and pause the run, as in the window.
    await page.keyboard.press('Escape');
    assert.equal((await viewerState(page)).playing, true, 'Escape plays');
    await page.keyboard.press('p');
    assert.equal((await viewerState(page)).playing, false, 'P pauses');
    await page.keyboard.press('.');
    assert.equal(await at(), 12, '. is a frame forward');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await at(), 12, 'the arrows a frame forward and back');
    await page.locator('#viewer-back').click();
    await page.locator('#viewer-back').click();
    assert.equal(await at(), 10, 'the button a frame back, twice');
    await page.keyboard.press(']');
    assert.equal(await at(), 10 + 598, '] is 10 seconds forward');
    await page.locator('#viewer-skip-back').click();
    assert.equal(await at(), 10);
    await page.keyboard.press('End');
    assert.equal(await at(), frames);
    await page.keyboard.press('5');
    assert.equal(await at(), 1 + Math.floor((frames - 1) * 5 / 10), '5 is half way');
    await page.locator('#viewer-slider').evaluate(slider => {
      slider.value = '100';
      slider.dispatchEvent(new Event('input'));
    });
    assert.equal(await at(), 100, 'the slider');
    // In the help its keys are the help's own; the help lists them.
    await page.keyboard.press('F1');
    assert.ok(await page.locator('#help-rows .watching-only').first().isVisible(), 'the viewer\'s keys in the help');
    await page.keyboard.press('End');
    assert.equal(await at(), 100, 'End in the help seeks nothing');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#help').isVisible(), false);
    // The game takes none of its keys: START asks nothing, A changes nothing.
    const line = await page.locator('#viewer-line').textContent();
    await page.keyboard.press('Enter');
    await page.keyboard.press('a');
    assert.equal(await page.getByText(/again to quit/).isVisible(), false);
    assert.equal(await page.locator('#viewer-line').textContent(), line);
    // Faster: two frames at each frame's time; the line says the speed.
    await page.keyboard.press('=');
    await page.locator('#viewer-play').click();
    assert.equal(await run(page, 10), 20);
    assert.equal(await at(), 120);
    assert.match(await page.locator('#viewer-line').textContent(), /  2x  /);
    assert.equal(await page.locator('#viewer-play').textContent(), 'Pause');
    // At its end it stops; play starts it again from the first frame.
    await run(page, frames);
    state = await viewerState(page);
    assert.deepEqual([state.position, state.playing], [frames, false]);
    await page.keyboard.press('k');
    assert.equal(await at(), 1);
    assert.equal(await page.locator('#viewer-play-game').getAttribute('href'), './');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('after a game over "Share this run" gives a link that plays back; the best run is kept and watched', {timeout: 120000}, async () => {
  const context = await newContext('chromium', {permissions: ['clipboard-read', 'clipboard-write']});
  try {
    const page = await openPage(context);
    await startStepped(page);
    assert.equal(await page.locator('#share-button').count(), 0, 'nothing to share before a game over');
    await page.keyboard.press('a');
    const screens = await flyToGameOver(page, 1);
    assert.equal(textAt(screens, 15, 12, 14), 'NEW HIGHSCORE!');
    await page.locator('#share-button').click();
    await page.waitForFunction(() => document.getElementById('share-link')?.value !== '');
    const link = await page.locator('#share-link').inputValue();
    assert.ok(link.startsWith(`${origin}/index.html#run=`), link);
    assert.ok(await page.locator('#share-link').isVisible(), 'the field it can be copied from');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link, 'the link is on the clipboard');
    assert.equal(await page.locator('#share-said').textContent(), 'Copied.');

    // The session up to the game over, with the highscore it began with;
    // natively it ends at the game over and saves the highscore set.
    const replay = runOfLink(link);
    assert.match(replay, /^# glimby-pixel recording: one frame a line\n#! highscore=0\n/);
    const native = nativeRun(link);
    assert.deepEqual(native.save, [1, 0], 'the highscore that was saved');
    const lastPage = native.log.split('\n').filter(line => line.startsWith('|')).slice(-30).join('\n');
    assert.match(lastPage, /GAME OVER[^]*NEW HIGHSCORE!/, 'the run ends on the game-over page the player saw');

    // Played back in another browser's page, fast: the same frame log.
    const other = await newContext('chromium');
    try {
      const viewer = await openStepped(other, `${link.slice(link.indexOf('#'))}&fast`);
      await stepUntilLog(viewer);
      assert.equal(await viewer.evaluate(() => window.glimbyFrameLog), native.log);
    } finally {
      await other.close();
    }

    // The best run in IndexedDB: "Watch the best run" shows it in the viewer.
    await page.keyboard.press('F1');
    const watchBest = page.getByRole('button', {name: 'Watch the best run'});
    await watchBest.waitFor();
    const reloaded = page.waitForEvent('load');
    await watchBest.click();
    await reloaded;
    await page.waitForFunction(() => window.glimbySteps !== undefined);
    assert.equal(runOfLink(await page.evaluate(() => location.href)), replay, 'the best run is the shared one');
    await stepUntilLog(page);
    assert.equal(await page.evaluate(() => window.glimbyFrameLog), native.log);
    assert.ok(await page.locator('#viewer').isVisible());
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

// The game's pace, 59.83 frames a second, for an hour: a flight flapped
// every 34 frames and restarted by Y after each crash.
const hourOfFlight = () => 'A\n' + '- *33\nY\n'.repeat(6324);

test('the page viewer seeks anywhere in a run of an hour, and then makes its frame log; its times measured in the page', {timeout: 600000}, async () => {
  const context = await newContext('chromium');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimby-web-hour-'));
  try {
    const page = await openStepped(context, `#run=${linkData(hourOfFlight())}`);
    let started = Date.now();
    while (!(await viewerState(page)).prepared) {
      await run(page, 20000);
    }
    const firstPass = (Date.now() - started) / 1000;
    // The seeks that cost the most: to the last frame before a snapshot, far
    // from where the viewer stood, alternately near the end and the start.
    const seeks = await page.evaluate(() => {
      const {frames} = window.glimbyViewer.state;
      const snapshots = Math.floor(frames / 256);
      const out = [];
      for (let k = 0; k < 40; k++) {
        const target = 256 * (k % 2 === 0 ? snapshots - k : 1 + k);
        const ms = window.glimbyViewer.seek(target);
        out.push({target, ms, position: window.glimbyViewer.state.position});
      }
      return out;
    });
    assert.equal((await viewerState(page)).frames, 1 + 6324 * 34);
    for (const {target, position} of seeks) {
      assert.equal(position, target, 'the seek shows the frame asked for');
    }
    const times = seeks.map(s => s.ms).sort((a, b) => a - b);

    // The frame log, made after the first pass from the frame on display
    // on, is the native run's.
    started = Date.now();
    await stepUntilLog(page, 20000);
    const logPass = (Date.now() - started) / 1000;
    assert.equal((await viewerState(page)).position, seeks[39].target, 'the frame on display stays');
    fs.writeFileSync(path.join(work, 'hour.replay'), hourOfFlight());
    const native = nativeRun(path.join(work, 'hour.replay')).log;
    assert.ok(await page.evaluate(native => window.glimbyFrameLog === native, native), 'the frame log of an hour\'s run');
    // Speed is the benchmark's to show, not a test's to pass: said, not checked.
    console.log(`# page viewer, one-hour run: first pass ${firstPass.toFixed(1)} s; ` +
                `seek median ${times[20].toFixed(1)} ms, worst ${times[39].toFixed(1)} ms; ` +
                `frame log after it ${logPass.toFixed(1)} s`);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
});

test('a one-minute flight\'s link is a few kilobytes', {timeout: 120000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    // A minute of play: Y flaps, and after a crash starts the next flight;
    // then no key until the flight ends. The page's clock stands still, so
    // every flight would be the same one: the flaps come 10 to 24 frames
    // apart (a fixed sequence), as a player's do.
    await run(page, 1, ['a']);
    let seed = 7;
    for (let frames = 0; frames < 60 * 1000 / frameMs;) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const gap = 10 + seed % 15;
      await run(page, gap - 1);
      await run(page, 1, ['y']);
      frames += gap;
    }
    await page.evaluate(() => document.querySelector('#banner [data-kind="share"]')?.remove());
    for (let frame = 0; frame < 2000 && (await page.locator('#share-button').count()) === 0; frame += 20) {
      await run(page, 20);
    }
    await page.locator('#share-button').click();
    await page.waitForFunction(() => document.getElementById('share-link').value !== '');
    const link = await page.locator('#share-link').inputValue();
    const data = link.slice(link.indexOf('#run=') + 5);
    const frames = frameLines(nativeRun(link).log).length;
    console.log(`# a one-minute flight: ${frames} frames, its link's DATA ${data.length} bytes ` +
                `(the replay ${runOfLink(link).length} bytes)`);
    assert.ok(frames >= 3590, `a minute of frames: ${frames}`);
    assert.ok(data.length <= 4096, `at most a few kilobytes: ${data.length} bytes`);
  } finally {
    await context.close();
  }
});

for (const engine of engines) {
  test(`${engine}: a share link pasted into the tab that shows the game plays`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const expected = nativeRun(path.join(here, 'flight.replay')).log;
      const page = await openStepped(context, '');
      await run(page, 5);
      const link = `#run=${linkData(fs.readFileSync(path.join(here, 'flight.replay')))}&fast`;
      await page.evaluate(hash => { location.hash = hash; }, link);
      // Frames run by steps until the run's frame log is there, across
      // whatever the page does to play the link.
      let logged = false;
      for (let i = 0; i < 20 && !logged; i++) {
        logged = await page.evaluate(() => {
          window.glimbySteps?.run(500);
          return window.glimbyFrameLog !== undefined;
        }).catch(() => false);
      }
      assert.ok(logged, 'the pasted link plays');
      assert.equal(await page.evaluate(() => window.glimbyFrameLog), expected);
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}

for (const engine of engines) {
  test(`${engine}: the viewer's live regions say a seek, a speed change and the end, not every frame`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const frames = 1 + 60 * 34;
      const page = await openStepped(context, `#run=${linkData('A\n' + '- *33\nY\n'.repeat(60))}`);
      await stepUntilLog(page, 100);
      // Every change of a live region (status, alert or aria-live) is kept.
      await page.evaluate(() => {
        window.announced = [];
        const live = [...document.querySelectorAll('[aria-live], [role="status"], [role="alert"]')];
        const observer = new MutationObserver(records => {
          for (const region of new Set(records.map(r => live.find(l => l.contains(r.target))))) {
            window.announced.push(region.textContent);
          }
        });
        live.forEach(region => observer.observe(region, {childList: true, characterData: true, subtree: true}));
      });
      const announced = () => page.evaluate(() => window.announced);
      // Two seconds of watching at the game's pace: a few changes at most.
      for (let frame = 0; frame < 120; frame++) {
        await run(page, 1);
      }
      const playing = await announced();
      assert.ok(playing.length <= 6, `${playing.length} changes in 2 s: ${playing.slice(0, 8).join(' | ')}`);
      // A key, a display refresh, and what is said of it.
      const says = async (key, pattern) => {
        await page.keyboard.press(key);
        await run(page, 1);
        await page.waitForFunction(pattern => window.announced.some(text => new RegExp(pattern).test(text)),
                                   pattern.source, {timeout: 10000});
        await page.evaluate(() => { window.announced = []; });
      };
      await page.evaluate(() => { window.announced = []; });
      await says(']', /^frame \d+ of/);
      await says('=', / 2x /);
      await says('End', new RegExp(`^frame ${frames} of ${frames}`));
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
