// The page's one database in the browser's storage, kept for the next
// visit: the chosen folder's handle ("folder") and the known-good lists
// the user picked ("lists", by name).
"use strict";

function openPageStorage() {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open("ravelquist", 1);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore("folder");
      opening.result.createObjectStore("lists", { keyPath: "name" });
    };
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
  });
}
