// WebKitGTK for the web tests and the page's bench: Debian's MiniBrowser
// through WebKitWebDriver, on an X server of the caller's own.
import {spawn} from 'node:child_process';
import net from 'node:net';

import {browserHome} from './harness.mjs';

// An X server on a display number it picks itself.
export const startX = () => new Promise((resolve, reject) => {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  server.on('error', reject);
  server.stdio[3].once('data', data => resolve({server, display: `:${String(data).trim()}`}));
});

export const stop = child => new Promise(resolve => {
  child.once('exit', resolve);
  child.kill();
});

const freePort = () => new Promise(resolve => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

// The little of WebDriver the tests and the bench need.
export const webDriver = async (display) => {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {env: {...browserHome(), DISPLAY: display, MESA_SHADER_CACHE_DISABLE: 'true'}, stdio: 'ignore'});
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {method, headers: {'content-type': 'application/json'},
                                               body: body && JSON.stringify(body)});
    const {value} = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${path}: ${value.error}: ${value.message}`);
    }
    return value;
  };
  for (let tries = 0; ; tries++) {
    try {
      await call('GET', '/status');
      break;
    } catch (notYet) {
      if (tries >= 100) {
        throw notYet;
      }
      await new Promise(resolve => setTimeout(resolve, 100));
    }
  }
  const {sessionId} = await call('POST', '/session', {capabilities: {alwaysMatch: {
    'webkitgtk:browserOptions': {args: ['--automation']}}}});
  const session = `/session/${sessionId}`;
  return {
    goto: url => call('POST', `${session}/url`, {url}),
    evaluate: (script, ...args) => call('POST', `${session}/execute/sync`, {script, args}),
    keys: value => call('POST', `${session}/actions`, {actions: [{type: 'key', id: 'keyboard', actions: [
      {type: 'keyDown', value}, {type: 'keyUp', value}]}]}),
    key: (value, down) => call('POST', `${session}/actions`, {actions: [{type: 'key', id: 'keyboard', actions: [
      {type: down ? 'keyDown' : 'keyUp', value}]}]}),
    click: (x, y) => call('POST', `${session}/actions`, {actions: [{type: 'pointer', id: 'mouse',
      parameters: {pointerType: 'mouse'}, actions: [
        {type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'},
        {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]}),
    size: (width, height) => call('POST', `${session}/window/rect`, {width, height}),
    close: async () => {
      await call('DELETE', session).catch(() => {});
      await stop(driver);
    },
  };
};
