// The game's service worker: keeps one build's page and files in a cache of that build's own, so the
// game starts without a network after one visit. A new build (a new sw.js: its version differs)
// fills its own cache and then waits while a page runs the old build: that page offers the player a
// reload, which lets the new worker take over ("take-over"); with no page open it takes over at the
// next start. An old build's cache is deleted only once no open page runs that build (each page is
// asked), so a page never loses the files it is made of. Level pictures are cached by the page itself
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
    // The first build takes over at once; a later one waits for its moment.
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener("message", (event) => {
  const data = event.data || {};
  if (data.type === "take-over") event.waitUntil(self.skipWaiting());
  if (data.type === "started") event.waitUntil(pruneShells());
});

// The build each open page runs; null for a page that does not say within a second (it may be any).
function buildOf(client) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => resolve(null), 1000);
    channel.port1.onmessage = (e) => { clearTimeout(timer); resolve((e.data && e.data.build) || null); };
    client.postMessage({ type: "which-build" }, [channel.port2]);
  });
}

async function pruneShells() {
  // A newer build waiting to take over owns a cache this worker does not know: nothing goes yet.
  if (self.registration.waiting || self.registration.installing) return;
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  const builds = await Promise.all(pages.map(buildOf));
  if (builds.some((b) => b === null)) return; // a page that did not answer keeps every cache
  const used = new Set(builds.map((b) => "scratchword-shell-" + b).concat([SHELL_CACHE]));
  for (const name of await caches.keys())
    if (name.startsWith("scratchword-shell-") && !used.has(name)) await caches.delete(name);
}

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    await self.clients.claim();
    await pruneShells();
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
    // A page of an older build still running asks for its own files, kept in its build's cache
    // (their names carry their content's hash, so no other build's bytes can answer).
    if (key !== "index.html" && /\.[0-9a-f]{12}\.[a-z0-9]+$/.test(rel)) {
      for (const name of await caches.keys()) {
        if (!name.startsWith("scratchword-shell-") || name === SHELL_CACHE) continue;
        const old = await (await caches.open(name)).match(key);
        if (old) return old;
      }
    }
    if (/^assets\/packs\//.test(rel)) {
      const picture = await (await caches.open(PICTURES_CACHE)).match(request); // keyed with ?v=<hash>
      if (picture) return picture;
    }
    return fetch(request);
  })());
});
