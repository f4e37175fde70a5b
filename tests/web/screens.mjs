// The game's screens as the page draws them on its hidden canvas #frame,
// read back: the console's text by its glyphs, the glimby and the pipes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {here, run} from './harness.mjs';

export const sky = [150, 150, 255];
const pipeGrey = [100, 100, 100];
export const frameMs = 1000 * 4481136 / 268111856;

// The console's glyphs, characters 32 to 126, eight rows of eight bits.
const glyphs = new Map();
{
  const source = fs.readFileSync(path.join(here, '../../platform/font8x8.inc'), 'utf8');
  const rows = [...source.matchAll(/^\{([^}]*)\}/gm)].map(m => m[1].split(',').map(b => Number(b.trim())));
  assert.equal(rows.length, 95);
  rows.forEach((bits, i) => glyphs.set(bits.join(','), String.fromCharCode(32 + i)));
}

// Reads the canvas in the page: the bottom screen's 30 x 40 cells as the bit
// patterns of their glyphs; on the top screen the pixels at the probe points,
// the column through the glimby and every pipe's column at its left edge
// (found on the top row, where every pipe shows). Run in the page.
export function screensInPage(probes) {
  // The column through the glimby: its x of 75 and 5 more (the canvas
  // counts columns from 0, the game from 1).
  const [textGrey, pipeGrey, glimbyColumn] = [192, [100, 100, 100], 80];
  const canvas = document.getElementById('frame');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = (x, y) => Array.from(pixels.subarray((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 3));
  const column = x => Array.from({length: 240}, (_, y) => rgb(x, y));
  const isPipe = (x, y) => rgb(x, y).every((v, i) => v === pipeGrey[i]);
  const cells = [];
  for (let row = 0; row < 30; row++) {
    for (let k = 0; k < 40; k++) {
      const bits = [];
      for (let y = 0; y < 8; y++) {
        let byte = 0;
        let i = ((240 + row * 8 + y) * canvas.width + 40 + k * 8) * 4;
        for (let x = 0; x < 8; x++, i += 4) {
          const lit = pixels[i] === textGrey && pixels[i + 1] === textGrey && pixels[i + 2] === textGrey;
          byte = byte * 2 + (lit ? 1 : 0);
        }
        bits.push(byte);
      }
      cells.push(bits.join(','));
    }
  }
  const pipes = [];
  for (let x = 0; x < 400; x++) {
    if (isPipe(x, 0) && (x === 0 || !isPipe(x - 1, 0))) {
      pipes.push({edge: x, column: column(x)});
    }
  }
  return {cells, probes: probes.map(([x, y]) => rgb(x, y)), glimby: column(glimbyColumn), pipes};
}
export const readScreens = (page, probes = []) => page.evaluate(screensInPage, probes);

// The bottom screen as 30 lines of text; '?' for a cell that is no glyph.
export const consoleLines = screens => {
  const lines = [];
  for (let row = 0; row < 30; row++) {
    let line = '';
    for (let column = 0; column < 40; column++) {
      line += glyphs.get(screens.cells[row * 40 + column]) ?? '?';
    }
    lines.push(line);
  }
  return lines;
};

export const textAt = (screens, row, column, length) => consoleLines(screens)[row].substr(column, length);

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

// The glimby is drawn in a colour whose green and blue are equal, unlike the
// sky, the ground and the grass; the pipes' grey is the one such colour it
// never takes. Its top row (from 0), -1 when it is not drawn.
export const glimbyTop = screens => screens.glimby.findIndex(([r, g, b]) => g === b && !same([r, g, b], pipeGrey));

// Flies a started flight through `pipes` pipes, then lets it fall onto the
// next: flaps (A for one frame) whenever the glimby has sunk to near the
// bottom of the gap ahead (a flap lifts it about 45 rows; the gap is the
// first row below the upper part of the pipe next to reach the glimby, and
// a pipe can hit it until its left edge has passed x 75 - 35). Run in the
// page, one frame at a time: the frames flown, -1 when it never got there.
function flyInPage(read, pipes, flap) {
  const [glimbyX, glimbySize, gapHeight, pipeGrey] = [75, 13, 70, [100, 100, 100]];
  const same = (a, b) => a.every((v, i) => v === b[i]);
  // Whether the score row (10) shows the wanted count: its glyph's cell.
  const scoreCell = screens => screens.cells[10 * 40 + 18];
  const wanted = `${pipes}`;
  const glyphOf = screens => window.glimbyGlyphs[scoreCell(screens)] ?? '?';
  let screens = read([]);
  for (let frame = 0; frame < 2000; frame++) {
    if (glyphOf(screens) === wanted) {
      return frame;
    }
    const pipe = screens.pipes.find(p => p.edge >= glimbyX - 35);
    const gapTop = pipe ? pipe.column.findIndex(pixel => !same(pixel, pipeGrey)) : 100;
    const top = screens.glimby.findIndex(([r, g, b]) => g === b && !same([r, g, b], pipeGrey));
    window.glimbySteps.run(1, top >= 0 && top + 1 >= gapTop + gapHeight - glimbySize - 9 ? flap : []);
    screens = read([]);
  }
  return -1;
}

export const flyToGameOver = async (page, pipes, flap = ['a']) => {
  await page.evaluate(glyphs => { window.glimbyGlyphs = glyphs; }, Object.fromEntries(glyphs));
  const frames = await page.evaluate(`(${flyInPage})(${screensInPage}, ${pipes}, ${JSON.stringify(flap)})`);
  let screens = await readScreens(page);
  assert.ok(frames >= 0, `the flight passes ${pipes} pipes (score ${textAt(screens, 10, 18, 2)})`);
  for (let frame = 0; frame < 600 && textAt(screens, 6, 14, 9) !== 'GAME OVER'; frame += 10) {
    await run(page, 10);
    screens = await readScreens(page);
  }
  assert.equal(textAt(screens, 6, 14, 9), 'GAME OVER');
  return screens;
};
