// Keeps the page's few files, so that once loaded it opens without a network:
// each request is answered from the cache when it can be, and the cache is
// brought up to date in the background.
const CACHE = "vok-page";
const FILES = ["./", "index.html", "app.js", "style.css", "vok.wasm"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(event.request);
    const fresh = fetch(event.request).then((response) => {
      if (response.ok) cache.put(event.request, response.clone());
      return response;
    }).catch(() => kept);
    return kept || fresh;
  }));
});
