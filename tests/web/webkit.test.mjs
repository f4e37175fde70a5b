// The page in WebKitGTK (Debian's MiniBrowser through WebKitWebDriver, on
// an X server of the test's own): it loads and plays, stepped frame by
// frame as in the other engines.
import assert from 'node:assert/strict';
import test from 'node:test';

import {heldDate, origin} from './harness.mjs';
import {consoleLines, glimbyTop, screensInPage, sky} from './screens.mjs';
import {startX, stop, webDriver} from './webkit_driver.mjs';

test('webkitgtk: the page loads, shows the title, starts a flight on A, flaps on a tap; START asks, then ends the game', {timeout: 90000}, async () => {
  const x = await startX();
  try {
    const browser = await webDriver(x.display);
    try {
      await browser.size(1280, 800);
      await browser.goto(`${origin}/index.html?steps=${heldDate}`);
      const state = () => browser.evaluate('return document.documentElement.dataset.state');
      for (let tries = 0; tries < 300 && (await state()) !== 'running'; tries++) {
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      assert.equal(await state(), 'running');
      const run = (count, keys = []) => browser.evaluate('return window.glimbySteps.run(arguments[0], arguments[1])',
                                                         count, keys);
      const screens = (probes = []) => browser.evaluate(`return (${screensInPage})(arguments[0])`, probes);
      await run(1);
      const title = await screens([[0, 0], [200, 100]]);
      assert.deepEqual(title.probes, [sky, sky], 'the sky');
      assert.equal(consoleLines(title)[8].substr(13, 12), 'Glimby Pixel');

      await browser.keys('a');
      await run(1);
      const flight = await screens();
      assert.equal(consoleLines(flight)[8].substr(16, 5), 'Score');
      await run(40);
      const fallen = glimbyTop(await screens());
      assert.ok(fallen > glimbyTop(flight), 'the glimby falls');
      const [x, y] = await browser.evaluate(`
        const screens = document.getElementById('screens');
        const box = screens.getBoundingClientRect();
        const [bx, by, bw, bh] = screens.dataset.bottom.split(' ').map(Number);
        const ratio = box.width / screens.width;
        return [box.x + (bx + bw / 2) * ratio, box.y + (by + bh * 0.8) * ratio];`);
      await browser.click(x, y);
      await run(6);
      assert.ok(glimbyTop(await screens()) < fallen - 10, 'a tap on the bottom screen flaps');

      await browser.keys('\uE007');  // Enter
      assert.equal(await run(3), 0, 'the first START pauses');
      assert.match(await browser.evaluate('return document.body.innerText'), /Press Enter again to quit/);
      assert.equal(await run(57), 0, 'and holds the game until the answer, 1 s later');
      await browser.keys('\uE007');
      await run(2);
      assert.equal(await state(), 'ended');
    } finally {
      await browser.close();
    }
  } finally {
    await stop(x.server);
  }
});

test('webkitgtk: after a click on "?" and Close Space flaps; the keyboard\'s pointer reaches the settings page and changes a value', {timeout: 90000}, async () => {
  const x = await startX();
  try {
    const browser = await webDriver(x.display);
    try {
      await browser.size(1280, 800);
      await browser.goto(`${origin}/index.html?steps=${heldDate}`);
      const state = () => browser.evaluate('return document.documentElement.dataset.state');
      for (let tries = 0; tries < 300 && (await state()) !== 'running'; tries++) {
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      const run = count => browser.evaluate('return window.glimbySteps.run(arguments[0])', count);
      const screens = () => browser.evaluate(`return (${screensInPage})([])`);
      const text = () => browser.evaluate('return document.getElementById("console-text").textContent');
      // WebKitGTK hands the driver's input to the page through the X
      // server, after the action's answer: a frame run at once may come
      // before it. So every key and click is waited for in the page.
      const countInput = () => browser.evaluate(`if (window.testInputSeen === undefined) {
          window.testInputSeen = 0;
          for (const type of ['keydown', 'keyup', 'click']) {
            window.addEventListener(type, () => { window.testInputSeen++; }, true);
          }
        }
        return window.testInputSeen;`);
      const arrived = async (send, events) => {
        const before = await countInput();
        await send();
        for (let tries = 0; tries < 600 && (await countInput()) < before + events; tries++) {
          await new Promise(resolve => setTimeout(resolve, 50));
        }
      };
      const hold = async (key, frames) => {
        await arrived(() => browser.key(key, true), 1);
        await run(frames);
        await arrived(() => browser.key(key, false), 1);
      };
      const clickOn = async id => {
        const [cx, cy] = await browser.evaluate(`const box = document.getElementById(arguments[0]).getBoundingClientRect();
          return [box.x + box.width / 2, box.y + box.height / 2];`, id);
        await arrived(() => browser.click(cx, cy), 1);
      };
      await run(1);
      await arrived(() => browser.keys('a'), 2);
      await run(30);
      await clickOn('help-button');
      await clickOn('help-close');
      const before = glimbyTop(await screens());
      await hold(' ', 1);
      await run(4);
      assert.ok(glimbyTop(await screens()) < before, 'Space flaps');
      assert.equal(await browser.evaluate('return document.getElementById("help").open'), false);

      // From the title the pointer to the settings.
      await browser.goto(`${origin}/index.html?steps=${heldDate}`);
      for (let tries = 0; tries < 300 && !(await browser.evaluate('return window.glimbySteps !== undefined')); tries++) {
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      await run(1);
      await arrived(() => browser.keys('t'), 2);
      await hold('\uE015', 22);  // ArrowDown, to "Tap here to break the game"
      await hold(' ', 2);
      await run(3);
      assert.match(await text(), /Glimby Size/, 'the settings page');
      const value = async () => /Glimby Size\s+- (\d+)/.exec(await text())?.[1];
      const was = await value();
      await hold('\uE013', 37);  // ArrowUp
      await hold('\uE014', 4);  // ArrowRight, to the first "+"
      await hold(' ', 2);
      await run(3);
      assert.notEqual(await value(), was, 'the value changed');
    } finally {
      await browser.close();
    }
  } finally {
    await stop(x.server);
  }
});
