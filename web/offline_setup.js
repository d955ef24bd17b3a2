// Registers the service worker (offline.js), which keeps the site's files
// so that the page works offline once it has loaded. Where there is none
// (a page opened from a file, an old browser), the page works online only.
"use strict";

if ("serviceWorker" in navigator) {
  navigator.serviceWorker.register("offline.js").catch(() => {});
}
