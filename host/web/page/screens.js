// The screens: the game's frame (the top screen above the bottom one, as
// the game draws it on the hidden canvas #frame) laid out on #screens,
// stacked or side by side, whichever shows them larger in the room the
// buttons leave, and points on #screens as points of the frame.

const frame = document.getElementById('frame');
const frameContext = frame.getContext('2d', {alpha: false});
const screens = document.getElementById('screens');
const screensArea = document.getElementById('screens-area');
const pads = [...document.querySelectorAll('.pad')];

const topSize = [400, 240];
const bottomSize = [320, 240];
const bottomOnFrame = [40, 240];
// Below this the console's text is hard to read on a phone: where the
// top screen alone limits the size, the bottom one may be drawn larger.
const readableTextCssPx = 9;
const glyphSize = 8;
let layout = null;

// Device pixels per game pixel: whole ones where that wastes little, else
// the fraction that fits.
const scaleFor = fit => {
  const whole = Math.floor(fit);
  return whole >= 1 && whole >= 0.9 * fit ? whole : fit;
};

// The screens' rectangles in device pixels for an arrangement, with a line
// of `line` device pixels framing the bottom screen. Stacked, the bottom
// screen is scaled on its own when `bottomLarger` and it then fits larger.
const arrange = (side, roomWidth, roomHeight, line, bottomLarger) => {
  const gap = 2 * line;
  const gameWidth = side ? topSize[0] + bottomSize[0] : topSize[0];
  const gameHeight = side ? topSize[1] : topSize[1] + bottomSize[1];
  const extraWidth = side ? gap + line : 0;
  const extraHeight = side ? 2 * line : gap + line;
  const scale = scaleFor(Math.min((roomWidth - extraWidth) / gameWidth, (roomHeight - extraHeight) / gameHeight));
  const size = ([w, h], s) => [Math.floor(w * s), Math.floor(h * s)];
  const [topW, topH] = size(topSize, scale);
  let bottomScale = scale;
  if (!side && bottomLarger) {
    bottomScale = Math.max(scale, scaleFor(Math.min((roomWidth - 2 * line) / bottomSize[0],
                                                    (roomHeight - topH - gap - line) / bottomSize[1])));
  }
  const [bottomW, bottomH] = size(bottomSize, bottomScale);
  const width = side ? topW + gap + bottomW + line : Math.max(topW, bottomW + 2 * line);
  const top = side ? [0, line, topW, topH] : [Math.round((width - topW) / 2), 0, topW, topH];
  const bottom = side ? [topW + gap, line, bottomW, bottomH]
                      : [Math.round((width - bottomW) / 2), topH + gap, bottomW, bottomH];
  const height = side ? topH + 2 * line : bottom[1] + bottomH + line;
  return {side, scale, bottomScale, top, bottom, width, height, line};
};

// The larger of the two arrangements in the room.
const larger = (roomWidth, roomHeight, line, ratio) => {
  const side = arrange(true, roomWidth, roomHeight, line, false);
  let stacked = arrange(false, roomWidth, roomHeight, line, false);
  if (stacked.scale * glyphSize / ratio < readableTextCssPx) {
    stacked = arrange(false, roomWidth, roomHeight, line, true);
  }
  return side.scale > stacked.scale ? side : stacked;
};

// The screens in the room the page gives them now.
const measured = () => {
  const ratio = window.devicePixelRatio || 1;
  const roomWidth = Math.floor(screensArea.clientWidth * ratio);
  const roomHeight = Math.floor(screensArea.clientHeight * ratio);
  const line = Math.max(1, Math.round(ratio));
  const best = larger(roomWidth, roomHeight, line, ratio);
  // Buttons lying over the screens' room (a phone in landscape) take what
  // the screens leave at the sides, or else room of their own.
  const area = screensArea.getBoundingClientRect();
  const overlying = pads.filter(pad => {
    const box = pad.getBoundingClientRect();
    return box.width > 0 && box.top < area.bottom && box.bottom > area.top;
  });
  const padWidth = Math.ceil(Math.max(0, ...overlying.map(pad => pad.offsetWidth)) * ratio);
  return (roomWidth - best.width) / 2 < padWidth ? larger(roomWidth - 2 * padWidth, roomHeight, line, ratio) : best;
};
const pictureSize = l => l.scale * l.scale * topSize[0] * topSize[1] +
                         l.bottomScale * l.bottomScale * bottomSize[0] * bottomSize[1];

// A phone in landscape has its buttons beside the screens, stacked, or
// below them, side by side: whichever shows the larger picture, as the
// window's own layout picks. Tried in the page as laid out, between
// display refreshes (never while the page reports sizes, which would
// report them again).
const root = document.documentElement;
const landscapeTouch = matchMedia('(pointer: coarse) and (orientation: landscape)');
const choosePadsPlace = () => {
  if (!landscapeTouch.matches) {
    root.classList.remove('pads-below');
    return;
  }
  const sizes = [false, true].map(below => {
    root.classList.toggle('pads-below', below);
    return pictureSize(measured());
  });
  root.classList.toggle('pads-below', sizes[1] > sizes[0]);
};

const fit = () => {
  const ratio = window.devicePixelRatio || 1;
  layout = measured();
  screens.width = layout.width;
  screens.height = layout.height;
  screens.style.width = `${layout.width / ratio}px`;
  screens.style.height = `${layout.height / ratio}px`;
  screens.dataset.layout = layout.side ? 'side' : 'stacked';
  screens.dataset.top = layout.top.join(' ');
  screens.dataset.bottom = layout.bottom.join(' ');
  present();
};

// Nearest neighbour from 2 device pixels per game pixel up; below that the
// frame is first enlarged to the next whole multiple, then smoothed down,
// so that every game pixel keeps a sharp core (sharp bilinear).
const enlarged = document.createElement('canvas');
const drawScreen = (context, [sx, sy], [sw, sh], [x, y, w, h], scale) => {
  let source = frame;
  let multiple = 1;
  if (scale < 2 && !Number.isInteger(scale)) {
    multiple = Math.ceil(scale);
    if (enlarged.width !== frame.width * multiple) {
      enlarged.width = frame.width * multiple;
      enlarged.height = frame.height * multiple;
    }
    const e = enlarged.getContext('2d', {alpha: false});
    e.imageSmoothingEnabled = false;
    e.drawImage(frame, 0, 0, enlarged.width, enlarged.height);
    source = enlarged;
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
  } else {
    context.imageSmoothingEnabled = false;
  }
  context.drawImage(source, sx * multiple, sy * multiple, sw * multiple, sh * multiple, x, y, w, h);
};

const present = () => {
  if (!layout) {
    return;
  }
  const context = screens.getContext('2d', {alpha: false});
  context.fillStyle = '#000';
  context.fillRect(0, 0, screens.width, screens.height);
  drawScreen(context, [0, 0], topSize, layout.top, layout.scale);
  drawScreen(context, bottomOnFrame, bottomSize, layout.bottom, layout.bottomScale);
  // A dim frame shows where the touch screen is, black on black otherwise.
  const [bx, by, bw, bh] = layout.bottom;
  const l = layout.line;
  context.fillStyle = '#404040';
  context.fillRect(bx - l, by - l, bw + 2 * l, l);
  context.fillRect(bx - l, by + bh, bw + 2 * l, l);
  context.fillRect(bx - l, by, l, bh);
  context.fillRect(bx + bw, by, l, bh);
  if (padPointer.on) {
    // A ring where the pointer is, filled while it touches, over the game.
    const x = bx + (padPointer.x + 0.5) * bw / bottomSize[0];
    const y = by + (padPointer.y + 0.5) * bh / bottomSize[1];
    const radius = 4 * layout.bottomScale;
    context.beginPath();
    context.arc(x, y, radius, 0, 2 * Math.PI);
    context.lineWidth = Math.max(1, layout.bottomScale);
    context.strokeStyle = '#ffd000';
    context.fillStyle = 'rgba(255, 208, 0, 0.5)';
    if (padPointer.touching) {
      context.fill();
    }
    context.stroke();
  }
};

// The pointer on the bottom screen that keys and pads move (backend_web.cpp):
// {on, x, y, touching}, in bottom-screen pixels.
let padPointer = {on: false, x: 0, y: 0, touching: false};
export const showPointer = now => {
  padPointer = now;
  screens.dataset.pointer = now.on ? `${now.x} ${now.y}${now.touching ? ' touching' : ''}` : '';
  present();
};

export const showFrame = (pixels, width, height) => {
  frameContext.putImageData(new ImageData(pixels, width, height), 0, 0);
  present();
};

// Where a pointer event is: 'top' on the top screen, else the point of the
// frame by the bottom screen's place on both (the stylus needs no more, and
// any point off the bottom screen lands off it in the frame too).
export const pointOf = event => {
  const box = screens.getBoundingClientRect();
  const x = (event.clientX - box.left) * screens.width / box.width;
  const y = (event.clientY - box.top) * screens.height / box.height;
  const [tx, ty, tw, th] = layout.top;
  if (x >= tx && x < tx + tw && y >= ty && y < ty + th) {
    return {top: true};
  }
  const [bx, by, bw, bh] = layout.bottom;
  return {top: false, x: bottomOnFrame[0] + (x - bx) * bottomSize[0] / bw,
          y: bottomOnFrame[1] + (y - by) * bottomSize[1] / bh};
};

let refitting = false;
const refit = () => {
  if (!refitting) {
    refitting = true;
    requestAnimationFrame(() => {
      refitting = false;
      choosePadsPlace();
      fit();
    });
  }
};
const watch = new ResizeObserver(() => { fit(); refit(); });
[screensArea, ...pads].forEach(element => watch.observe(element));
window.addEventListener('resize', refit);
choosePadsPlace();
fit();
