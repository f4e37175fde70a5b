// Playing: the title, a flight started with A and flapped by taps on either
// screen, the hold while hidden, START that asks first; on a phone with its
// buttons; with a gamepad.
import assert from 'node:assert/strict';
import test from 'node:test';

import {engines, newContext, openPage, pageState, pointOf, run, startStepped, waitForState} from './harness.mjs';
import {glimbyTop, readScreens, sky, textAt} from './screens.mjs';

const setHidden = (page, hidden) => page.evaluate(hidden => {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

for (const engine of engines) {
  test(`${engine}: the title, a flight started with A, flapped by taps on either screen, held while hidden; START asks, then ends the game`, {timeout: 90000}, async () => {
    const context = await newContext(engine);
    try {
      const page = await openPage(context);
      await startStepped(page);
      const skyPoints = [[0, 0], [200, 100], [399, 150]];
      let screens = await readScreens(page, skyPoints);
      assert.deepEqual(screens.probes, skyPoints.map(() => sky), 'the sky');
      assert.equal(textAt(screens, 8, 13, 12), 'Glimby Pixel');
      assert.equal(textAt(screens, 12, 11, 16), 'Press A to start');
      assert.equal(textAt(screens, 19, 18, 2), '0 ');
      assert.equal(glimbyTop(screens), -1, 'no glimby on the title');

      await page.keyboard.press('a');
      await run(page, 1);
      screens = await readScreens(page);
      assert.equal(textAt(screens, 8, 16, 5), 'Score');
      assert.equal(textAt(screens, 10, 18, 2), '0 ');
      const start = glimbyTop(screens);
      assert.ok(start > 0, 'the glimby is drawn');

      // Left alone it falls; a tap on the bottom screen throws it up again,
      // and so does one on the top screen (A).
      let last = start;
      for (const screen of ['bottom', 'top']) {
        await run(page, 40);
        const fallen = glimbyTop(await readScreens(page));
        assert.ok(fallen > last, `the glimby falls (${last} -> ${fallen})`);
        await page.mouse.click(...await pointOf(page, screen, 160, 200));
        await run(page, 6);
        const risen = glimbyTop(await readScreens(page));
        assert.ok(risen < fallen - 10, `a tap on the ${screen} screen flaps (${fallen} -> ${risen})`);
        last = risen;
      }

      // A hidden page holds the game; it goes on where it was once visible.
      await setHidden(page, true);
      assert.equal(await run(page, 30), 0, 'no frame runs while the page is hidden');
      const held = glimbyTop(await readScreens(page));
      await setHidden(page, false);
      assert.equal(await run(page, 10), 10);
      assert.notEqual(glimbyTop(await readScreens(page)), held, 'the flight goes on when the page is visible');

      // START (Enter) asks first: the game pauses and says how to quit,
      // naming the key.
      await page.keyboard.press('Enter');
      assert.equal(await run(page, 5), 0, 'the first START pauses');
      assert.ok(await page.getByText('Press Enter again to quit').isVisible());
      assert.equal(await pageState(page), 'running');
      // Going on (Escape) forgets the question.
      await page.keyboard.press('Escape');
      assert.equal(await run(page, 5), 5, 'Escape goes on');
      assert.ok(!(await page.getByText('Press Enter again to quit').isVisible()));
      // Unanswered for 4 s (240 frames), the question goes; the game stays
      // paused until the player goes on.
      await page.keyboard.press('Enter');
      assert.equal(await run(page, 230), 0);
      assert.ok(await page.getByText('Press Enter again to quit').isVisible(), 'the question stands for 4 s');
      assert.equal(await run(page, 15), 0);
      assert.ok(!(await page.getByText('Press Enter again to quit').isVisible()), 'and then goes');
      assert.equal(await run(page, 5), 0, 'the game stays paused');
      await page.keyboard.press('Escape');
      assert.equal(await run(page, 5), 5, 'until Escape goes on');
      // A second START 0.1 s (6 frames) after the first is no answer, a
      // double tap or a bounce; one 1 s after the first ends the game.
      await page.keyboard.press('Enter');
      assert.equal(await run(page, 6), 0);
      await page.keyboard.press('Enter');
      assert.equal(await run(page, 54), 0, 'START again 0.1 s later ends nothing');
      assert.equal(await pageState(page), 'running');
      assert.ok(await page.getByText('Press Enter again to quit').isVisible(), 'and the question stands');
      await page.keyboard.press('Enter');
      await run(page, 2);
      await waitForState(page, ['ended']);
      assert.match(await page.locator('#notice-text').textContent(), /ended/);
      assert.ok(await page.getByRole('button', {name: 'Play again'}).isVisible());
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
    }
  });
}
