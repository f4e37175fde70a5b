// The page's service worker: keeps the served files of one build in a cache
// named after that build, so that the page starts with no network after the
// first visit. A new build is a new worker (its id below changes with the
// files' contents); it fills its own cache and drops the older ones.
'use strict';

const cacheName = 'glimby-pixel-@GLIMBY_BUILD_ID@';
const files = [
  './',
@GLIMBY_SITE_FILES@];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(files)).then(() => self.skipWaiting()));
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
// address); everything else (a replay file) from the network.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(request, {ignoreSearch: request.mode === 'navigate'});
    return cached || fetch(request);
  })());
});
