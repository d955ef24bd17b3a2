// The page's service worker: it keeps the site's files, so that the page
// works offline once it has loaded. The build writes in the files and, as
// the version, a digest of them (offline_worker.cmake): a new build is a new
// worker, which fills a cache of its own and drops the older ones.
"use strict";

const CACHE = "ravelquist-@SITE_VERSION@";
const FILES = ["./", @SITE_FILES@];

self.addEventListener("install", (event) => {
  // Past the browser's HTTP cache, which may still hold the older build.
  const requests = FILES.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith("ravelquist-") && name !== CACHE)
    .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The network first, so that a new build shows at once; the kept files when
// there is no network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(fetch(event.request).catch(() =>
    caches.open(CACHE).then((cache) => cache.match(event.request))
      .then((kept) => kept || Response.error())));
});
