// The page on the screens players use: the screens' share of six viewports
// with the buttons beside or below, inside a phone's notch and home strip,
// text large enough on a phone, the buttons hidden for larger screens; and
// what else a player or a publisher checks: no accessibility violation
// (axe-core: the checks Lighthouse's accessibility score is made of), the
// live region saying only what changed, a loading indicator, storage asked
// to last, an install button where the browser offers one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import {engines, here, newContext, openPage, origin, pointOf, run, startStepped, waitForState} from './harness.mjs';
import {flyToGameOver} from './screens.mjs';

// The viewports players use, and the share of the viewport's limiting
// dimension the screens took before the page filled it.
const viewports = [
  {name: 'a maximised desktop browser', width: 1920, height: 937, ratio: 1, touch: false, before: 0.51},
  {name: 'a 1280 x 800 laptop', width: 1280, height: 800, ratio: 1, touch: false, before: 0.60},
  {name: 'a phone in landscape', width: 844, height: 390, ratio: 3, touch: true, before: 0.41},
  {name: 'a phone in portrait', width: 390, height: 844, ratio: 3, touch: true, before: 0.68},
  {name: 'a 320 px wide phone', width: 320, height: 568, ratio: 2, touch: true, before: 0.68},
  {name: 'a tablet in landscape', width: 1180, height: 820, ratio: 2, touch: true, before: 0.5},
];

// The screens' boxes in CSS pixels, and the visible buttons'.
const measure = async page => {
  const box = await page.locator('#screens').boundingBox();
  const shown = await page.evaluate(() => {
    const screens = document.getElementById('screens');
    const context = screens.getContext('2d');
    const [top, bottom] = ['top', 'bottom'].map(s => screens.dataset[s].split(' ').map(Number));
    const [bx, by, , bh] = bottom;
    const pixel = (x, y) => Array.from(context.getImageData(x, y, 1, 1).data.subarray(0, 3));
    return {width: screens.width, height: screens.height, layout: screens.dataset.layout, top, bottom,
            frameLine: pixel(bx - 1, by + bh / 2)};
  });
  const buttons = await page.locator('.keys button, #tools button').evaluateAll(list => list
    .filter(b => !b.hidden && b.offsetParent !== null)
    .map(b => ({name: b.textContent || b.getAttribute('aria-label'), side: b.closest('#pad-left') ? 'left' : 'right',
                keys: b.closest('.keys') !== null, ...b.getBoundingClientRect().toJSON()})));
  return {box, shown, buttons};
};

test('on every viewport the screens fill at least 85% of it, sharp, with the buttons beside or below', {timeout: 90000}, async () => {
  for (const v of viewports) {
    const context = await newContext('chromium', {
      viewport: {width: v.width, height: v.height}, deviceScaleFactor: v.ratio, isMobile: v.touch, hasTouch: v.touch});
    try {
      const page = await openPage(context);
      await startStepped(page);
      const {box, shown, buttons} = await measure(page);
      const share = Math.max(box.width / v.width, box.height / v.height);
      assert.ok(share >= 0.85 && share >= v.before, `${v.name}: the screens use ${Math.round(share * 100)}%`);
      assert.ok(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= v.width + 0.5 &&
                box.y + box.height <= v.height + 0.5, `${v.name}: the screens fit`);
      // The canvas is drawn in device pixels, so the game's pixels are
      // placed by the page, not smeared by the browser's scaling.
      assert.ok(Math.abs(shown.width - box.width * v.ratio) <= 1 && Math.abs(shown.height - box.height * v.ratio) <= 1,
                `${v.name}: ${shown.width} x ${shown.height} device pixels in ${box.width} x ${box.height}`);
      const perPixel = shown.bottom[2] / 320;
      assert.ok(perPixel >= 0.8, `${v.name}: ${perPixel} device pixels per game pixel`);
      if (v.width > v.height && !v.touch) {
        assert.equal(shown.layout, 'side', `${v.name}: side by side is larger`);
      }
      // The console's text (8 game pixels a glyph) is readable on a phone
      // held upright: 9 CSS pixels at least wherever the width allows it.
      const textCss = 8 * shown.bottom[2] / 320 / v.ratio;
      if (v.touch && v.width >= 360 && v.width < v.height) {
        assert.ok(textCss >= 9, `${v.name}: the console's text is ${textCss.toFixed(1)} CSS px`);
      }
      const grey = shown.frameLine;
      assert.ok(grey[0] > 20 && grey[0] < 128 && grey[0] === grey[1] && grey[1] === grey[2],
                `${v.name}: the touch screen's frame (${grey})`);
      const overlaps = b => b.x < box.x + box.width && b.right > box.x && b.y < box.y + box.height && b.bottom > box.y;
      if (!v.touch) {
        assert.ok(buttons.every(b => !b.keys), `${v.name}: no touch buttons`);
        continue;
      }
      assert.ok(buttons.filter(b => b.keys).length === 6, `${v.name}: the touch buttons show`);
      for (const b of buttons) {
        assert.ok(b.x >= 0 && b.y >= 0 && b.right <= v.width && b.bottom <= v.height, `${v.name}: ${b.name} fits`);
        assert.ok(!overlaps(b), `${v.name}: ${b.name} is off the screens`);
        assert.ok(b.width >= 24 && b.height >= 24, `${v.name}: ${b.name} is ${b.width} x ${b.height}`);
        if (v.width > v.height) {
          // Beside the screens, or below them where they then show larger.
          assert.ok((b.side === 'left' ? b.right <= box.x : b.x >= box.x + box.width) ||
                    (shown.layout === 'side' && b.y >= box.y + box.height),
                    `${v.name}: ${b.name} beside the screens, on the ${b.side}, or below them`);
        } else {
          assert.ok(b.y >= box.y + box.height, `${v.name}: ${b.name} below the screens`);
        }
      }
      // Hidden buttons leave their room to the screens.
      await page.getByRole('button', {name: 'Hide the buttons'}).tap();
      const hidden = await measure(page);
      assert.ok(hidden.buttons.every(b => !b.keys), `${v.name}: the buttons hide`);
      assert.ok(hidden.box.width * hidden.box.height >= box.width * box.height, `${v.name}: the screens take their room`);
      assert.deepEqual(page.problems, [], v.name);
    } finally {
      await context.close();
    }
  }
});

test('on a phone with a notch and a home strip everything lies inside the safe area, in both orientations', {timeout: 60000}, async () => {
  for (const [width, height, insets] of [[390, 844, {top: 47, bottom: 34, left: 0, right: 0}],
                                         [844, 390, {top: 0, bottom: 21, left: 47, right: 47}]]) {
    const context = await newContext('chromium', {viewport: {width, height}, deviceScaleFactor: 3, isMobile: true,
                                                  hasTouch: true});
    try {
      const page = await openPage(context);
      const devtools = await context.newCDPSession(page);
      await devtools.send('Emulation.setSafeAreaInsetsOverride', {insets});
      await startStepped(page);
      const {box, buttons} = await measure(page);
      const inside = (b, what) => assert.ok(b.x >= insets.left - 0.5 && b.y >= insets.top - 0.5 &&
                                            b.x + b.width <= width - insets.right + 0.5 &&
                                            b.y + b.height <= height - insets.bottom + 0.5,
                                            `${width} x ${height}: ${what} inside the safe area`);
      inside(box, 'the screens');
      buttons.forEach(b => inside(b, b.name));
    } finally {
      await context.close();
    }
  }
});

const axeSource = fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');
const violations = async page => {
  await page.addScriptTag({content: axeSource});
  const result = await page.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
  return result.violations.map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`);
};

test('axe-core finds no accessibility violation: playing, paused with the help, asked to quit, at the end; on a desktop and a phone', {timeout: 60000}, async () => {
  for (const options of [{}, {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true}]) {
    const context = await newContext('chromium', options);
    try {
      const page = await openPage(context);
      await startStepped(page);
      const viewport = await page.locator('meta[name="viewport"]').getAttribute('content');
      assert.doesNotMatch(viewport, /user-scalable=no|maximum-scale/, 'zoom is allowed');
      assert.equal(await page.getByRole('heading', {level: 1}).textContent(), 'Glimby Pixel');
      assert.deepEqual(await violations(page), [], 'playing');
      await page.keyboard.press('F1');
      assert.deepEqual(await violations(page), [], 'the help');
      await page.keyboard.press('Escape');
      await page.keyboard.press('a');
      await run(page, 2);
      await page.keyboard.press('Enter');
      await run(page, 1);
      assert.deepEqual(await violations(page), [], 'asked to quit');
      await page.getByRole('button', {name: 'Quit'}).click();
      await run(page, 2);
      await waitForState(page, ['ended']);
      assert.deepEqual(await violations(page), [], 'ended');
    } finally {
      await context.close();
    }
  }
});

test('the live region says only what changed: one line for each step of "+"', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    await page.evaluate(() => {
      window.announced = [];
      const live = document.querySelector('[aria-live]');
      new MutationObserver(() => window.announced.push(live.textContent)).observe(live, {childList: true, characterData: true, subtree: true});
    });
    // "Tap here to break the game" opens the settings page.
    await page.mouse.click(...await pointOf(page, 'bottom', 160, 228));
    await run(page, 3);
    assert.match(await page.locator('[aria-live]').textContent(), /Glimby Size/, 'the new page is said whole');
    await page.evaluate(() => { window.announced = []; });
    const [x, y] = await pointOf(page, 'bottom', 180, 44);
    for (let step = 0; step < 4; step++) {
      await page.mouse.click(x, y);
      await run(page, 3);
    }
    const announced = await page.evaluate(() => window.announced);
    assert.equal(announced.length, 4, `${announced.length} steps said`);
    for (const text of announced) {
      assert.match(text, /^Glimby Size\s+- \d+\s+\+$/, 'only the changed value');
    }
  } finally {
    await context.close();
  }
});

test('during a flight the live region says "Score 1", never a bare number', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    await page.evaluate(() => {
      window.announced = [];
      const live = document.querySelector('[aria-live]');
      new MutationObserver(() => window.announced.push(live.textContent)).observe(live, {childList: true, characterData: true, subtree: true});
    });
    await page.keyboard.press('a');
    await flyToGameOver(page, 1);
    const announced = await page.evaluate(() => window.announced);
    assert.ok(announced.includes('Score 1'), announced.join(' | '));
    assert.ok(announced.every(text => !/^\d+$/.test(text)), announced.join(' | '));
  } finally {
    await context.close();
  }
});

test('while the files load the page says so; it asks for lasting storage; it offers to install where the browser can', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    await context.addInitScript(() => {
      window.persistAsked = false;
      navigator.storage.persist = async () => { window.persistAsked = true; return true; };
    });
    // The game's files arrive only when the test lets them.
    let arrive;
    const arrived = new Promise(resolve => { arrive = resolve; });
    await context.route('**/glimby-pixel.wasm', async route => { await arrived; await route.continue(); });
    const page = await openPage(context);
    await page.goto(`${origin}/index.html?steps=0`);
    await page.getByText('Loading the game').waitFor({state: 'visible', timeout: 20000});
    assert.equal(await page.locator('#loading').getAttribute('role'), 'status');
    arrive();
    await waitForState(page, ['running']);
    assert.ok(!(await page.getByText('Loading the game').isVisible()), 'the indicator goes');
    assert.ok(await page.evaluate(() => window.persistAsked), 'lasting storage asked for');

    const install = page.getByRole('button', {name: 'Install'});
    assert.ok(!(await install.isVisible()), 'no install button the browser did not offer');
    await page.evaluate(() => {
      const offer = new Event('beforeinstallprompt', {cancelable: true});
      offer.prompt = async () => { window.installPrompted = true; };
      window.dispatchEvent(offer);
    });
    assert.ok(await install.isVisible(), 'offered, the button shows');
    await install.click();
    assert.ok(await page.evaluate(() => window.installPrompted), 'and asks the browser to install');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
  }
});

// The boxes in CSS pixels of what a banner must never lie over: both
// screens as drawn and every button shown; and of the banner's lines.
const boxesInPage = () => {
  const screens = document.getElementById('screens');
  const box = screens.getBoundingClientRect();
  const ratio = box.width / screens.width;
  const place = name => {
    const [x, y, w, h] = screens.dataset[name].split(' ').map(Number);
    return {name, x: box.x + x * ratio, y: box.y + y * ratio, width: w * ratio, height: h * ratio};
  };
  const shown = element => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const rect = (element, name) => ({name, ...element.getBoundingClientRect().toJSON()});
  return {
    covered: [place('top'), place('bottom'),
              ...[...document.querySelectorAll('.keys button, #tools button')].filter(shown)
                .map(b => rect(b, b.textContent.trim() || b.getAttribute('aria-label')))],
    lines: [...document.querySelectorAll('#banner p')].filter(shown).map(p => rect(p, p.dataset.kind)),
    banner: rect(document.getElementById('banner'), 'banner'),
  };
};
const overlap = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
                          a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

for (const engine of engines) {
  test(`${engine}: on a phone held either way, after a game over no banner lies over the screens or the buttons`, {timeout: 120000}, async () => {
    for (const [width, height] of [[390, 844], [844, 390]]) {
      const phone = engine === 'chromium' ? {deviceScaleFactor: 3, isMobile: true, hasTouch: true} : {hasTouch: true};
      const context = await newContext(engine, {viewport: {width, height}, ...phone});
      try {
        const page = await openPage(context);
        if (engine === 'chromium') {
          const devtools = await context.newCDPSession(page);
          await devtools.send('Emulation.setSafeAreaInsetsOverride',
                              {insets: width < height ? {top: 47, bottom: 34, left: 0, right: 0}
                                                      : {top: 0, bottom: 21, left: 47, right: 47}});
        }
        await startStepped(page);
        // With no line the banner paints nothing (over the home strip, say).
        assert.equal((await page.evaluate(boxesInPage)).banner.height, 0, `${width} x ${height}: the empty banner`);
        await page.keyboard.press('a');
        await flyToGameOver(page, 0);
        await page.getByRole('button', {name: 'Share this run'}).waitFor();
        await run(page, 2);
        // Two display refreshes: the page has laid out the screens again.
        await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
        const {covered, lines} = await page.evaluate(boxesInPage);
        assert.ok(lines.length > 0, 'the line after the game over shows');
        for (const line of lines) {
          for (const thing of covered) {
            assert.ok(!overlap(line, thing), `${width} x ${height}: the ${line.name} line lies over ${thing.name}`);
          }
        }
        await page.getByRole('button', {name: 'OK'}).click();
        assert.equal((await page.evaluate(boxesInPage)).banner.height, 0, `${width} x ${height}: the banner, closed`);
        assert.deepEqual(page.problems, []);
      } finally {
        await context.close();
      }
    }
  });
}

test('a phone in landscape shows the screens side by side, larger than stacked, with the buttons clear of them', {timeout: 60000}, async () => {
  const context = await newContext('chromium', {viewport: {width: 844, height: 390}, deviceScaleFactor: 3,
                                                isMobile: true, hasTouch: true});
  try {
    const page = await openPage(context);
    await startStepped(page);
    const {box, shown, buttons} = await measure(page);
    assert.equal(shown.layout, 'side');
    // Stacked, the screens were 322 x 390 CSS pixels: text of 6.4.
    const textCss = 8 * shown.bottom[2] / 320 / 3;
    assert.ok(textCss >= 8, `the console's text is ${textCss.toFixed(1)} CSS px`);
    for (const b of buttons) {
      assert.ok(b.right <= box.x || b.x >= box.x + box.width || b.bottom <= box.y || b.y >= box.y + box.height,
                `${b.name} is off the screens`);
    }
  } finally {
    await context.close();
  }
});

test('nothing shows through the "Paused" and the ended overlays; in the viewer "Play a game" covers no tool', {timeout: 60000}, async () => {
  const context = await newContext('chromium');
  try {
    const page = await openPage(context);
    await startStepped(page);
    const opaque = selector => page.locator(selector).evaluateAll(elements => elements.every(element => {
      const colour = getComputedStyle(element).backgroundColor.match(/[\d.]+/g).map(Number);
      return colour.length === 3 || colour[3] === 1;
    }));
    await page.keyboard.press('a');
    await run(page, 2);
    await page.keyboard.press('Enter');
    await run(page, 1);
    assert.ok(await page.locator('#paused').isVisible());
    assert.ok(await opaque('#paused p'), 'behind "Paused" and the question');
    await page.getByRole('button', {name: 'Quit'}).click();
    await run(page, 2);
    await waitForState(page, ['ended']);
    assert.ok(await opaque('#notice p'), 'behind "The game has ended."');

    await page.goto(`${origin}/index.html?steps=0#run=c-TSVdAyNjDgAgA`);
    await page.locator('#viewer').waitFor();
    await page.evaluate(() => {
      const offer = new Event('beforeinstallprompt', {cancelable: true});
      offer.prompt = async () => {};
      window.dispatchEvent(offer);
    });
    assert.ok(await page.getByRole('button', {name: 'Install'}).isVisible());
    const bar = await page.locator('#viewer').boundingBox();
    for (const tool of await page.locator('#tools button').all()) {
      if (await tool.isVisible()) {
        const b = await tool.boundingBox();
        assert.ok(!overlap(bar, b), `the viewer's bar lies over ${await tool.getAttribute('aria-label')}`);
      }
    }
  } finally {
    await context.close();
  }
});
