// The game's service worker: keeps one build's page and files in a cache of that build's own, so the
// game starts without a network after one visit. A new build (a new sw.js: its version differs)
// fills its own cache, takes over, and deletes the old ones; a page already running keeps what it has
// loaded, and the next start is wholly the new build. Level pictures are cached by the page itself
// (cache "scratchword-pictures") as they arrive; here they are only answered from that cache.
"use strict";
const VERSION = /*SW_VERSION*/"";
const SHELL = /*SW_SHELL*/[];
const SHELL_CACHE = "scratchword-shell-" + VERSION;
const PICTURES_CACHE = "scratchword-pictures";

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(SHELL_CACHE);
    // The page may already have put what it fetched itself; only the rest is fetched. A hashed name
    // never changes, so the browser's HTTP cache may answer for it; the others are asked anew.
    for (const url of SHELL) {
      if (await cache.match(url)) continue;
      const hashed = /\.[0-9a-f]{12}\.[a-z0-9]+$/.test(url);
      const response = await fetch(new Request(url, { cache: hashed ? "default" : "reload" }));
      if (!response.ok) throw new Error("sw: " + url + " answered " + response.status);
      await cache.put(url, response);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("scratchword-shell-") && name !== SHELL_CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return; // the statistics go to the network, or fail there
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const rel = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (rel === null || rel === "sw.js") return;
  // The page itself, whatever its address options: this build's copy.
  const key = request.mode === "navigate" || rel === "" || rel === "index.html" ? "index.html" : rel;
  event.respondWith((async () => {
    const cache = await caches.open(SHELL_CACHE);
    const hit = await cache.match(key, { ignoreSearch: key === "index.html" });
    if (hit) return hit;
    if (/^assets\/packs\//.test(rel)) {
      const picture = await (await caches.open(PICTURES_CACHE)).match(request); // keyed with ?v=<hash>
      if (picture) return picture;
    }
    return fetch(request);
  })());
});
