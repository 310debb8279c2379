// The page around the game: installable as an app with the game's own icons, playing offline after one
// load and taking a new build when one is served, a card asking to turn an upright phone, a plain message
// where WebGL2 is missing, a loading bar that moves, and full screen on the first tap.
"use strict";

const portrait = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: false };

// Records every width the loading bar takes, from the document's start (an init script).
function recordLoadingBar() {
  window.zentraBarWidths = [];
  new MutationObserver(() => {
    const fill = document.getElementById("fill");
    if (!fill) return;
    const width = parseFloat(fill.style.width) || 0;
    const seen = window.zentraBarWidths;
    if (seen[seen.length - 1] !== width) seen.push(width);
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
}

// The bar moved when it went through several widths on its way up and never back.
function checkBarMoved(t, widths, when) {
  const between = widths.filter((w) => w > 0 && w < 100);
  t.check(between.length >= 3, `${when}: the loading bar went through ${between.length} widths between empty and full ` +
    `(${widths.join(", ")})`);
  t.check(widths.every((w, i) => i === 0 || w >= widths[i - 1]), `${when}: the loading bar went back (${widths.join(", ")})`);
  t.check(widths[widths.length - 1] === 100, `${when}: the loading bar did not end full (${widths.join(", ")})`);
}

// Waits for the service worker to be in charge of the page (it claims the page on its first install).
async function waitControlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });
}

// The build at `upstream`, served on a port of its own where a test can put a newer build's files in place
// of the served ones (`replaced` maps a path to { type, body }).
function buildServer(upstream) {
  const http = require("http");
  const replaced = new Map();
  const server = http.createServer((req, res) => {
    const path = new URL(req.url, upstream).pathname;
    const own = replaced.get(path === "/" ? "/index.html" : path);
    if (own) {
      res.writeHead(200, { "Content-Type": own.type, "Cache-Control": "no-cache" });
      res.end(own.body);
      return;
    }
    const forward = http.request(new URL(req.url, upstream), { method: req.method, headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    forward.on("error", () => { res.writeHead(502); res.end(); });
    req.pipe(forward);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    replaced,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

async function fetchText(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.text();
}

// The caches' names, asked again while the page may be loading anew under a new worker.
async function cacheNames(page) {
  try {
    return await page.evaluate(() => caches.keys());
  } catch (error) {
    return null;  // between two documents
  }
}

function cardShown(page) {
  return page.evaluate(() => {
    const card = document.getElementById("turn");
    const box = card.getBoundingClientRect();
    return getComputedStyle(card).display !== "none" && box.width >= innerWidth && box.height >= innerHeight;
  });
}

module.exports = [
  {
    name: "page-installable-with-drawn-icons",
    async run(t) {
      const page = await t.newPage();
      await t.waitStarted(page);
      await waitControlled(page);

      const manifest = await page.zentraCdp.send("Page.getAppManifest");
      t.check(manifest.errors.length === 0, "the manifest has errors: " + JSON.stringify(manifest.errors));
      const { installabilityErrors } = await page.zentraCdp.send("Page.getInstallabilityErrors");
      t.check(installabilityErrors.length === 0, "chromium does not offer to install the page: " +
        JSON.stringify(installabilityErrors));

      // Every icon the page names loads at the size it is declared with; launchers that cut their own shape
      // get a full square, the others a shape with see-through corners.
      const icons = await page.evaluate(async () => {
        const parsed = await (await fetch("manifest.webmanifest")).json();
        const named = parsed.icons.map((i) => ({ src: i.src, sizes: i.sizes, purpose: i.purpose || "any" }));
        for (const link of document.querySelectorAll('link[rel="icon"], link[rel="apple-touch-icon"]'))
          named.push({ src: link.getAttribute("href"), sizes: link.getAttribute("sizes"),
                       purpose: link.rel === "apple-touch-icon" ? "maskable" : "any" });
        const out = [];
        for (const icon of named) {
          const response = await fetch(icon.src);
          const entry = { ...icon, status: response.status, type: response.headers.get("Content-Type") };
          if (response.ok) {
            const bitmap = await createImageBitmap(await response.blob());
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const g = canvas.getContext("2d");
            g.drawImage(bitmap, 0, 0);
            const alpha = (x, y) => g.getImageData(x, y, 1, 1).data[3];
            const w = bitmap.width, h = bitmap.height;
            Object.assign(entry, { width: w, height: h, corner: Math.max(alpha(0, 0), alpha(w - 1, h - 1)),
                                   centre: alpha(w >> 1, h >> 1) });
          }
          out.push(entry);
        }
        return { display: parsed.display, orientation: parsed.orientation, name: parsed.name, icons: out };
      });
      t.check(icons.name === "Zentra" && icons.display === "standalone" && icons.orientation === "landscape",
        `the manifest says name ${icons.name}, display ${icons.display}, orientation ${icons.orientation}`);
      for (const size of ["192x192", "512x512"])
        for (const purpose of ["any", "maskable"])
          t.check(icons.icons.some((i) => i.sizes === size && i.purpose === purpose), `no ${purpose} icon of ${size}`);
      for (const icon of icons.icons) {
        const what = `${icon.src} (${icon.purpose})`;
        if (!t.check(icon.status === 200 && icon.type === "image/png", `${what} answers ${icon.status} ${icon.type}`)) continue;
        t.check(`${icon.width}x${icon.height}` === icon.sizes, `${what} is ${icon.width}x${icon.height}, declared ${icon.sizes}`);
        t.check(icon.centre === 255, `${what} is not solid in its middle`);
        t.check(icon.purpose === "maskable" ? icon.corner === 255 : icon.corner === 0,
          `${what} has corners of opacity ${icon.corner}`);
      }

      // The icons as a home screen shows them, small and large, on a light and a dark wallpaper.
      const sheet = await t.browser.newPage();
      await sheet.setViewport({ width: 900, height: 420 });
      const img = (src, size) => `<img src="${t.url}${src}" width="${size}" height="${size}">`;
      await sheet.setContent(`<body style="margin:0;display:flex">
        ${["#f2f4f7", "#30343a"].map((bg) => `<div style="background:${bg};padding:16px;display:grid;gap:12px;
          grid-template-columns:repeat(3,auto);align-items:center">
          ${img("icon-512.png", 192)}${img("icon-maskable-192.png", 96)}${img("favicon.png", 48)}
          <span style="grid-column:1/4;display:flex;gap:12px;align-items:center">${img("icon-192.png", 48)}
          <img src="${t.url}icon-maskable-512.png" width="48" height="48" style="border-radius:50%">
          ${img("apple-touch-icon.png", 60)}${img("favicon.png", 16)}</span></div>`).join("")}</body>`);
      await sheet.evaluate(() => Promise.all([...document.images].map((i) => i.decode())));
      await t.shot(sheet, "icons");
      await sheet.close();
      await page.bringToFront();

      // The first tap takes the page to full screen (a touch: a mouse click does not).
      await t.tap(page, 0.03, 0.5);
      const fullscreen = await page.waitForFunction(() => !!document.fullscreenElement, { timeout: 5000 })
        .then(() => true, () => false);
      t.check(fullscreen, "the first tap did not take the page to full screen");
      await t.shot(page, "after-first-tap");
    },
  },
  {
    name: "page-plays-offline-after-one-load",
    async run(t) {
      const page = await t.newPage();
      // A cache left by an older build, which the new build's worker must delete when it takes over.
      await page.evaluate(() => caches.open("zentra-0123456789abcdef"));
      await t.waitStarted(page);
      await waitControlled(page);
      const kept = await page.evaluate(async () => {
        const names = await caches.keys();
        const files = [];
        for (const name of names)
          for (const request of await (await caches.open(name)).keys()) files.push(new URL(request.url).pathname);
        return { names, files };
      });
      t.check(kept.names.length === 1 && /^zentra-[0-9a-f]{16}$/.test(kept.names[0]) &&
              kept.names[0] !== "zentra-0123456789abcdef",
        "the caches are " + kept.names.join(", ") + ", not one named after this build");
      for (const file of ["/", "/index.html", "/zentra.js", "/zentra.wasm", "/zentra.data", "/manifest.webmanifest",
                          "/icon-192.png", "/icon-maskable-512.png", "/apple-touch-icon.png", "/favicon.png"])
        t.check(kept.files.includes(file), `the offline copy lacks ${file}`);

      // The network off for the page and for its service worker alike.
      await page.setOfflineMode(true);
      const worker = await t.browser.waitForTarget((target) => target.type() === "service_worker");
      const workerCdp = await worker.createCDPSession();
      await workerCdp.send("Network.enable");
      await workerCdp.send("Network.emulateNetworkConditions",
        { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      const probe = await page.evaluate(() => fetch("not-kept-" + Date.now() + ".txt").then((r) => "HTTP " + r.status,
        (e) => "failed: " + e.message));
      t.check(probe.startsWith("failed"), "with the network off, a file the copy does not hold still came: " + probe);

      await page.evaluateOnNewDocument(recordLoadingBar);
      await page.reload();
      const ms = await t.waitStarted(page);
      t.note(`offline, the game's first frame came ${ms} ms after the reload`);
      checkBarMoved(t, await page.evaluate(() => window.zentraBarWidths), "offline");
      await t.pause(500);
      await t.shot(page, "offline-reload");
    },
  },
  {
    name: "page-takes-a-new-build",
    async run(t) {
      const server = await buildServer(t.url);
      try {
        const page = await t.browser.newPage();
        page.on("pageerror", (e) => t.fail("the page threw: " + e.message));
        await page.setViewport(t.phone);
        await page.goto(server.url);
        await t.waitStarted(page);
        await waitControlled(page);
        const [oldCache] = await page.evaluate(() => caches.keys());

        // A new build on the server: another page and a worker with another cache name.
        const index = await fetchText(t.url + "index.html");
        const worker = await fetchText(t.url + "sw.js");
        const newCache = "zentra-" + (oldCache === "zentra-" + "f".repeat(16) ? "e" : "f").repeat(16);
        server.replaced.set("/index.html", { type: "text/html",
          body: index.replace("<head>", '<head>\n<meta name="zentra-build" content="next">') });
        server.replaced.set("/sw.js", { type: "text/javascript", body: worker.replace(oldCache, newCache) });
        t.check(server.replaced.get("/sw.js").body.includes(newCache), "the worker names no cache " + oldCache);

        // The next load may still be the old build, from the offline copy; meanwhile the new worker keeps the
        // new build and the old copy goes.
        const started = Date.now();
        await page.reload();
        let names = null;
        while (Date.now() - started < 60000) {
          names = await cacheNames(page);
          if (names && names.length === 1 && names[0] === newCache) break;
          await t.pause(250);
        }
        if (t.check(names && names.length === 1 && names[0] === newCache,
          `after a new build was served the caches are ${names}, not only ${newCache}`))
          t.note(`the new build was kept ${Date.now() - started} ms after the reload`);

        // From then on the page is the new build's.
        await page.reload();
        await t.waitStarted(page);
        const build = await page.evaluate(() => {
          const meta = document.querySelector('meta[name="zentra-build"]');
          return meta && meta.content;
        });
        t.check(build === "next", "the reload after the new build was kept still shows the old page");
        await t.shot(page, "new-build");
      } finally {
        await server.close();
      }
    },
  },
  {
    name: "page-portrait-card",
    async run(t) {
      const page = await t.newPage({}, portrait);
      await t.pause(300);
      t.check(await cardShown(page), "upright, the page does not cover the game with the turn-your-phone card");
      const text = await page.evaluate(() => document.getElementById("turn").innerText);
      t.check(/Turn your phone sideways/.test(text), "the card says: " + text);
      await t.shot(page, "portrait-loading");

      await page.setViewport(t.phone);
      t.check(!(await cardShown(page)), "sideways, the card still shows");
      await t.waitStarted(page);
      await t.pause(500);
      await t.shot(page, "landscape");

      await page.setViewport(portrait);
      await t.pause(300);
      t.check(await cardShown(page), "turned upright during play, the card does not show");
      await t.shot(page, "portrait-playing");
    },
  },
  {
    name: "page-says-when-webgl2-is-missing",
    async run(t) {
      const page = await t.browser.newPage();
      await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
        };
      });
      const asked = [];
      page.on("request", (r) => asked.push(new URL(r.url()).pathname));
      await page.setViewport(t.phone);
      await page.goto(t.address());
      await page.waitForFunction(() => document.getElementById("cover").classList.contains("failed"), { timeout: 20000 });
      const text = await page.evaluate(() => document.getElementById("status").innerText);
      t.check(/no WebGL 2/.test(text), "the page says: " + text);
      t.check(!asked.some((p) => p.endsWith(".wasm") || p.endsWith(".data")),
        "the game's files were downloaded although they cannot run: " + asked.join(", "));
      await t.shot(page, "no-webgl2");
      // Upright, the reason stays in view: the turn card does not cover it.
      await page.setViewport(portrait);
      await t.pause(200);
      t.check(!(await cardShown(page)), "upright, the turn card hides why the game cannot run");
      await t.shot(page, "no-webgl2-portrait");
    },
  },
  {
    name: "page-loading-bar-moves",
    async run(t) {
      const page = await t.newPage();
      // A slow line (about 3 MB/s) so the bar can be seen on its way, and nothing from the browser's cache.
      await page.evaluateOnNewDocument(recordLoadingBar);
      await page.setCacheEnabled(false);
      await page.emulateNetworkConditions({ download: 3e6, upload: 1e6, latency: 20 });
      await page.reload();
      const midway = await page.waitForFunction(() => {
        const w = parseFloat(document.getElementById("fill").style.width) || 0;
        return w > 25 && w < 75;
      }, { timeout: 30000, polling: 50 }).then(() => true, () => false);
      t.check(midway, "the loading bar was never seen between a quarter and three quarters");
      await t.shot(page, "loading");
      const text = await page.evaluate(() => document.getElementById("status").innerText);
      t.check(/Loading… [0-9.]+ of [0-9.]+ MB/.test(text), "under the bar: " + text);
      await page.emulateNetworkConditions(null);
      await t.waitStarted(page);
      checkBarMoved(t, await page.evaluate(() => window.zentraBarWidths), "first load");
    },
  },
];
