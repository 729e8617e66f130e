// Keeps the page's few files, so that once loaded it opens without a network.
// The cache is named after the content of the build (the build writes the
// name in place of VERSION), so that a new build gets a cache of its own:
// all its files are fetched at install, or none, and older caches are removed
// once it takes over.
const CACHE = "vok-page-VERSION";
const FILES = ["./", "index.html", "app.js", "worker.js", "style.css", "vok.wasm"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("vok-page-") && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(event.request);
    return kept || fetch(event.request);
  }));
});
