// The page's files kept by the browser, so that the page opens again without
// a network once it has been loaded: each is fetched afresh when the network
// is there (a new version is seen at once) and taken from the cache when not.
'use strict';
var CACHE = 'tavik-v1';
var FILES = ['./', 'index.html', 'tavik.css', 'tavik-page.js', 'tavik.js', 'tavik.wasm', 'tavik.data', 'xterm.js', 'xterm.css'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) { cache.put(event.request, copy); });
    }
    return response;
  }, function () {
    return caches.match(event.request, { ignoreSearch: true });
  }));
});
