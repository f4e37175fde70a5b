// The page's service worker: keeps the served files of one build in a cache
// named after that build, so that the page starts with no network after the
// first visit. A new build is a new worker (its id below changes with the
// files' contents). It fetches every file past the browser's HTTP cache,
// which a plain static server lets hold the old build, and takes over only
// once each file is the one this build lists; then it drops older caches.
'use strict';

const cacheName = 'glimby-pixel-@GLIMBY_BUILD_ID@';
// Each served file and the SHA-256 of its contents.
const files = {
@GLIMBY_SITE_FILES@};

const hex = buffer => Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');

// A file served, but not as this build made it (or not at all).
class NotTheBuildsFile extends Error {}

const fetchChecked = async name => {
  const response = await fetch(name, {cache: 'reload'});
  if (!response.ok) {
    throw new NotTheBuildsFile(`${name}: ${response.status}`);
  }
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== files[name]) {
    throw new NotTheBuildsFile(`${name}: not the file of this build`);
  }
  return response;
};

// With no worker before this one, the pages are told that nothing is kept
// for offline play; a newer build half served leaves the older one working.
const sayNotTheBuild = async () => {
  if (self.registration.active === null) {
    for (const client of await self.clients.matchAll({type: 'window', includeUncontrolled: true})) {
      client.postMessage('files-not-the-builds');
    }
  }
};

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const names = Object.keys(files);
    let responses;
    try {
      responses = await Promise.all(names.map(fetchChecked));
    } catch (error) {
      if (error instanceof NotTheBuildsFile) {
        await sayNotTheBuild();
      }
      throw error;
    }
    const cache = await caches.open(cacheName);
    // The page itself, as the browser asks for it, too.
    await cache.put('./', responses[names.indexOf('index.html')].clone());
    await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('glimby-pixel-') && name !== cacheName) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// The build's files from the cache, the page whatever its query (a replay's
// address); anything else (a replay file) is the network's business.
const scope = new URL('./', self.location).pathname;
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  const name = url.pathname.slice(scope.length);
  if (request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(scope) ||
      !(name === '' || Object.hasOwn(files, name))) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(name === '' ? './' : name);
    return cached || fetch(request);
  })());
});
