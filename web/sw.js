// The offline copy of the game: every file of one build in a cache named after that build, answered from
// there first. A new build brings a new worker (this file changes with the name) and a new cache; the old
// cache goes when the new worker takes over. The build writes the name and the file list in.
"use strict";
const CACHE = "zentra-@ZENTRA_CACHE_VERSION@";
const FILES = [@ZENTRA_CACHED_FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked of the server again rather than taken unchecked from the browser's own cache, so the copy is
    // the build this worker belongs to. One file missing fails the install: the old copy stays in use.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: "no-cache" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("zentra-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address may carry play options (?autopilot=...): the page is the same file.
    const hit = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
    if (hit) return hit;
    try {
      return await fetch(request);
    } catch (error) {
      // Offline at an address inside the game's folder that was never kept: the game's page is the answer.
      if (request.mode === "navigate") {
        const page = await cache.match("./");
        if (page) return page;
      }
      throw error;
    }
  })());
});
