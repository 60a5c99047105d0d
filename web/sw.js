// Keeps the page's files for a visit without the network. The build writes
// the list (the .js, .css and .wasm by the hash of their bytes), so a new
// build is a new worker: it fetches the new files, and once it takes over,
// drops the old ones.
'use strict';
var FILES = @VL_FILES@;
var CACHE = 'vintalume-@VL_BUILD@';
var PAGE = './';

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('vintalume-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (e) {
  var req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  if (req.mode === 'navigate') {
    // The page from the server while there is one (a new build shows at
    // once), from the cache without.
    e.respondWith(fetch(req).catch(function () {
      return caches.open(CACHE).then(function (c) { return c.match(PAGE); });
    }));
    return;
  }
  // The other files never change under their names.
  e.respondWith(caches.open(CACHE).then(function (c) {
    return c.match(req, { ignoreVary: true }).then(function (hit) { return hit || fetch(req); });
  }));
});
