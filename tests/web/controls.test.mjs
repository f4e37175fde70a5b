// The page's controls: the pause, the help (a dialog that keeps the focus),
// the keyboard on a focused control, the phone's buttons with START that
// asks first, and a gamepad.
import assert from 'node:assert/strict';
import test from 'node:test';

import {consoleText, engines, newContext, openPage, origin, pageState, pointOf, run, startStepped, waitForState} from './harness.mjs';
import {glimbyTop, readScreens, textAt} from './screens.mjs';

const paused = page => page.evaluate(() => document.documentElement.classList.contains('paused'));

test('Escape, P and the pause button hold the game; F1 and "?" show the help, which keeps the focus and lets the game go on when closed; fullscreen', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    await page.keyboard.press('a');
    await run(page, 10);

    for (const [pause, resume] of [['Escape', 'p'], ['p', 'Escape']]) {
      await page.keyboard.press(pause);
      assert.equal(await run(page, 2), 0, `${pause} pauses`);
      assert.ok(await paused(page));
      assert.ok(await page.locator('#paused').isVisible());
      const held = await readScreens(page);
      // No frame runs and no key reaches the game.
      await page.keyboard.press('a');
      assert.equal(await run(page, 40), 0);
      assert.deepEqual(await readScreens(page), held, 'nothing moves while paused');
      await page.keyboard.press(resume);
      assert.equal(await run(page, 3), 3, `${resume} goes on`);
      assert.ok(!(await paused(page)));
      assert.notDeepEqual((await readScreens(page)).glimby, held.glimby, 'the flight goes on');
      assert.equal(await pageState(page), 'running');
      await page.keyboard.press('a');
    }

    await page.getByRole('button', {name: 'Pause'}).click();
    assert.equal(await run(page, 2), 0, 'the pause button pauses');
    await page.getByRole('button', {name: 'Pause'}).click();
    assert.equal(await run(page, 2), 2, 'and goes on');

    // The help holds the game while it is open and keeps the focus.
    await page.keyboard.press('F1');
    const dialog = page.getByRole('dialog');
    assert.ok(await dialog.isVisible(), 'F1 opens the help');
    assert.match(await dialog.textContent(), /Escape, P\s*Pause \/ resume/s);
    // Where the browser cannot tell a private window, the help says it.
    assert.match(await dialog.textContent(), /in a private window, only until the window closes/);
    assert.equal(await run(page, 2), 0, 'the help pauses');
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
      assert.ok(await page.evaluate(() => document.getElementById('help').contains(document.activeElement)),
                `Tab ${i} stays in the help`);
    }
    // "Watch a replay" is reached by keyboard too.
    await page.getByRole('button', {name: 'Watch a replay'}).focus();
    assert.ok(await page.getByRole('button', {name: 'Watch a replay'}).evaluate(b => b === document.activeElement));
    await page.keyboard.press('Escape');
    assert.ok(!(await dialog.isVisible()), 'Escape closes the help');
    assert.equal(await run(page, 2), 2, 'and the game goes on');
    await page.getByRole('button', {name: 'Help'}).click();
    assert.ok(await dialog.isVisible(), '"?" opens the help');
    await page.getByRole('button', {name: 'Close'}).click();
    assert.equal(await run(page, 2), 2, 'Close lets the game go on');
    // The help opened while paused leaves it paused.
    await page.keyboard.press('p');
    await run(page, 1);
    await page.keyboard.press('F1');
    await page.keyboard.press('Escape');
    assert.equal(await run(page, 2), 0, 'a pause from before the help stays');
    await page.keyboard.press('p');

    await page.getByRole('button', {name: 'Fullscreen'}).click();
    await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000});
    await page.getByRole('button', {name: 'Fullscreen'}).click();
    await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000});
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

// The help's rows and the controls' key hints, as the game's tables make
// them: the page's files hold none.
test('the help, the controls\' titles and the pause\'s notice name the keys of the game\'s tables', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    const source = await (await fetch(`${origin}/index.html`)).text();
    const helpSource = source.slice(source.indexOf('<dialog id="help"'), source.indexOf('</dialog>', source.indexOf('<dialog id="help"')));
    assert.doesNotMatch(helpSource, /<tr/, 'index.html holds no help rows');
    assert.doesNotMatch(source, /Escape|F1/, 'and no keys');
    const rows = await page.locator('#help-rows tr').evaluateAll(trs => trs.map(tr => [
      tr.className, ...[...tr.cells].map(td => td.textContent)]));
    const has = (...row) => assert.ok(rows.some(r => r.join('|') === row.join('|')), `a row ${row.join(' | ')}`);
    has('keys-only', 'A, Space', 'A');
    has('keys-only', 'Enter', 'START (ends the game)');
    has('keys-only', 'Escape, P', 'Pause / resume');
    has('keys-only', 'T', 'Pad pointer on/off');
    has('keys-only', 'F1', 'This help');
    has('touch-only', 'START', 'START (ends the game)');
    has('touch-only', '\u2759\u2759', 'Pause / resume');
    has('watching-only', 'K, Space, Escape, P', 'Play / pause');
    assert.ok(rows.some(([kind, control, does]) => kind === '' && control === 'Gamepad' && /east: A; south: B/.test(does)));
    assert.ok(!rows.some(([, control]) => control.includes('F12')), 'no key of the window only');
    assert.equal(await page.locator('#pause-button').getAttribute('title'), 'Pause (Escape, P)');
    assert.equal(await page.locator('#help-button').getAttribute('title'), 'Help (F1)');
    assert.equal(await page.locator('#viewer-play').getAttribute('title'), 'Play / pause (K, Space)');
    assert.equal(await page.locator('#viewer-skip-back').getAttribute('title'), '10 seconds back ([)');
    await page.keyboard.press('a');
    await page.keyboard.press('P');
    assert.equal(await run(page, 2), 0, 'P with Shift pauses too');
    assert.equal(await page.locator('#paused .keyboard-hint').textContent(), 'Escape, P to go on');
    // The help's rows for watching show only in the viewer.
    await page.keyboard.press('F1');
    assert.ok(await page.locator('#help-rows .keys-only').first().isVisible());
    assert.ok(!(await page.locator('#help-rows .watching-only').first().isVisible()));
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('Enter and Space on a focused control press it and never reach the game', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    await page.keyboard.press('a');
    await run(page, 1);
    // Tab to Pause: Enter presses it (START would ask to quit), and again.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Pause');
    await page.keyboard.press('Enter');
    assert.equal(await run(page, 2), 0, 'Enter on Pause pauses');
    assert.ok(!(await page.getByText(/again to quit/).isVisible()), 'and does not ask to quit');
    await page.keyboard.press('Enter');
    assert.equal(await run(page, 2), 2, 'and goes on');
    // Space on Pause pauses, it does not flap.
    await run(page, 30);
    const before = glimbyTop(await readScreens(page));
    await page.keyboard.press(' ');
    assert.equal(await run(page, 2), 0, 'Space on Pause pauses');
    await page.keyboard.press(' ');
    await run(page, 2);
    assert.ok(glimbyTop(await readScreens(page)) >= before, 'Space flapped nothing');
    // Enter on Help opens it.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.ok(await page.getByRole('dialog').isVisible(), 'Enter on Help opens the help');
    await page.keyboard.press('Escape');
    assert.equal(await pageState(page), 'running', 'no key ended the game');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone the A button starts a flight, a finger flaps, the help lists the touch controls, START asks first and sits away from Pause', {timeout: 60000}, async () => {
  const context = await newContext('chromium', {
    viewport: {width: 360, height: 800}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  try {
    const page = await openPage(context);
    await startStepped(page);
    await page.getByRole('button', {name: 'A', exact: true}).tap();
    await run(page, 1);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score');
    await run(page, 40);
    const fallen = glimbyTop(await readScreens(page));
    await page.touchscreen.tap(...await pointOf(page, 'bottom', 160, 200));
    await run(page, 6);
    assert.ok(glimbyTop(await readScreens(page)) < fallen - 10, 'a finger on the bottom screen flaps');
    await run(page, 40);
    const fallenAgain = glimbyTop(await readScreens(page));
    await page.touchscreen.tap(...await pointOf(page, 'top', 200, 120));
    await run(page, 6);
    assert.ok(glimbyTop(await readScreens(page)) < fallenAgain - 10, 'a finger on the top screen flaps');

    const start = await page.getByRole('button', {name: 'START'}).boundingBox();
    const pause = await page.getByRole('button', {name: 'Pause'}).boundingBox();
    const apart = Math.max(start.x - (pause.x + pause.width), pause.x - (start.x + start.width),
                           start.y - (pause.y + pause.height), pause.y - (start.y + start.height));
    assert.ok(apart >= 48, `START is ${apart} px from Pause`);

    // The help lists what a finger does, not only keys.
    await page.getByRole('button', {name: 'Help'}).tap();
    assert.ok(await page.getByText('Tap the top screen').isVisible(), 'the help lists the touch controls');
    assert.ok(!(await page.getByText('A, Space', {exact: true}).isVisible()), 'and no keys a phone has not');
    await page.getByRole('button', {name: 'Close'}).tap();

    // One tap on START asks; Quit in the question ends the game.
    await page.getByRole('button', {name: 'START'}).tap();
    assert.equal(await run(page, 3), 0, 'one tap on START pauses');
    assert.ok(await page.getByText('Press START again to quit', {exact: true}).isVisible(), 'naming the button');
    assert.equal(await pageState(page), 'running');
    await page.getByRole('button', {name: 'Quit'}).tap();
    await run(page, 2);
    await waitForState(page, ['ended']);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

test('a gamepad plays: east is A, triggers and sticks flap, Start asks and then ends, the middle button pauses; plugged in while the page runs', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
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
    const page = await openPage(context);
    await startStepped(page);
    const press = async index => {
      await page.evaluate(index => window.testPad.set(index, true), index);
      await run(page, 2);
      await page.evaluate(index => window.testPad.set(index, false), index);
      await run(page, 2);
    };
    await page.evaluate(() => { window.testPad.plugged = true; });
    await press(1);
    assert.equal(textAt(await readScreens(page), 8, 16, 5), 'Score', 'east (A) starts a flight');
    const flaps = async (name, push, letGo) => {
      await run(page, 40);
      const fallen = glimbyTop(await readScreens(page));
      await page.evaluate(push);
      await run(page, 2);
      await page.evaluate(letGo);
      await run(page, 4);
      const risen = glimbyTop(await readScreens(page));
      assert.ok(risen < fallen - 10, `${name} flaps (${fallen} -> ${risen})`);
    };
    await flaps('the right trigger', () => { window.testPad.pad.buttons[7] = {pressed: true, value: 0.9}; },
                () => { window.testPad.pad.buttons[7] = {pressed: false, value: 0}; });
    await flaps('the left stick', () => { window.testPad.pad.axes[1] = -0.8; },
                () => { window.testPad.pad.axes[1] = 0; });
    await press(16);
    assert.ok(await paused(page), 'the middle button pauses');
    await press(16);
    assert.ok(!(await paused(page)), 'and goes on');
    await press(9);
    assert.ok(await page.getByText('Press start again to quit', {exact: true}).isVisible(), 'Start asks, naming the button');
    await run(page, 60);
    await press(9);
    await waitForState(page, ['ended']);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

// Space, held for one frame: whether the glimby rose (a flap), not fell;
// first it sinks to the middle of the screen, so that it has room to rise.
const spaceFlaps = async page => {
  for (let frame = 0; frame < 60 && glimbyTop(await readScreens(page)) < 100; frame++) {
    await run(page, 1);
  }
  const before = glimbyTop(await readScreens(page));
  await page.keyboard.down(' ');
  await run(page, 1);
  await page.keyboard.up(' ');
  await run(page, 4);
  return glimbyTop(await readScreens(page)) < before;
};

for (const engine of engines) {
  test(`${engine}: after a mouse click on each tool button the game's keys are the game's; a button reached by Tab keeps them until the next game key`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.keyboard.press('a');
      await run(page, 12);
      const clicks = {
        Pause: ['Pause', 'Pause'],
        Help: ['Help', 'Close'],
        Fullscreen: ['Fullscreen', 'Fullscreen'],
      };
      for (const [tool, sequence] of Object.entries(clicks)) {
        if (!(await page.getByRole('button', {name: tool, exact: true}).isVisible())) {
          continue;
        }
        for (const name of sequence) {
          await page.getByRole('button', {name, exact: true}).click();
        }
        await page.waitForFunction(() => !document.fullscreenElement);
        assert.ok(await spaceFlaps(page), `after a click on ${sequence.join(' and ')} Space flaps`);
        assert.ok(!(await page.locator('#help').isVisible()), `after ${tool} Space opens nothing`);
      }
      // From the keyboard: Tab to Pause and Enter keep it; a game key (Y)
      // then gives the keys back to the game.
      const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
      for (let tab = 0; tab < 20 && await focused() !== 'Pause'; tab++) {
        await page.keyboard.press('Tab');
      }
      assert.equal(await focused(), 'Pause');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      assert.equal(await run(page, 1), 1, 'Enter pressed Pause twice');
      await page.keyboard.press('y');
      assert.ok(await spaceFlaps(page), 'after Y Space flaps');
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}

// Keys held through `frames` frames, as the keyboard presses them.
const hold = async (page, key, frames) => {
  await page.keyboard.down(key);
  await run(page, frames);
  await page.keyboard.up(key);
};

for (const engine of engines) {
  test(`${engine}: by the keyboard alone the pointer reaches the settings page and changes a value`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      await page.keyboard.press('t');
      await run(page, 1);
      assert.equal(await page.locator('#screens').getAttribute('data-pointer'), '160 120', 'the pointer shows');
      // From the middle down to "Tap here to break the game", a touch.
      await hold(page, 'ArrowDown', 22);
      await hold(page, ' ', 2);
      await run(page, 3);
      assert.match(await consoleText(page), /Glimby Size/, 'the settings page');
      const value = async () => /Glimby Size\s+- (\d+)/.exec(await consoleText(page))?.[1];
      const before = await value();
      // Up and right to the first "+", a touch.
      await hold(page, 'ArrowUp', 37);
      await hold(page, 'ArrowRight', 4);
      await hold(page, ' ', 2);
      await run(page, 3);
      assert.notEqual(await value(), before, 'the value changed');
      // T again: the arrows are the D-pad once more.
      await page.keyboard.press('t');
      await run(page, 1);
      assert.equal(await page.locator('#screens').getAttribute('data-pointer'), '');
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
