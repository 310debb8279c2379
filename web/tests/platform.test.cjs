// The device services in the browser: picture downloads through the page's fetch, sound that starts on the
// first tap, the focus-loss pause when the page is hidden or turned upright, vibration, outside addresses in
// a new tab, and the rewarded video of the ad stand-ins.
"use strict";
const http = require("http");
const zlib = require("zlib");

// Spots on the phone's screen, as fractions of the page.
const consentNo = [0.625, 0.79];
const freeCoins = [0.293, 0.916];
const moreGames = [0.575, 0.916];
const adClose = [0.953, 0.103];
const guns = [0.881, 0.421];
const nextGun = [0.962, 0.836];
const buyGun = [0.103, 0.882];
const survival = [0.155, 0.421];
const play = [0.688, 0.797];  // on the match's briefing

// Reads the page without counting as the player's gesture. (Puppeteer's evaluate runs as a user gesture,
// which would let the page start its sound or open tabs by itself.)
async function quietly(page, expression) {
  const { result, exceptionDetails } = await page.zentraCdp.send("Runtime.evaluate",
    { expression, returnByValue: true, awaitPromise: true });
  if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
  return result.value;
}

async function until(t, page, expression, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await quietly(page, expression).catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} (not within ${timeoutMs / 1000} s)`);
    await t.pause(100);
  }
}

const started = "document.getElementById('cover').classList.contains('hidden')";
const state = (field) => `(window.zentraState && window.zentraState.${field})`;

// Past the consent screen into the main menu, its ad networks loaded.
async function toMainMenu(t, page) {
  await until(t, page, started, 90000, "the game did not start");
  await t.pause(800);
  await t.tap(page, ...consentNo);
  await until(t, page, "window.zentraState && /menu/i.test(window.zentraState.scene)", 30000, "no main menu after the consent screen");
  await t.pause(2500);  // the menu's backdrop and the ad stand-ins' loading
}

// A survival match started by hand (the autopilot would resume any pause by itself), running.
async function toMatch(t, page) {
  await toMainMenu(t, page);
  await t.tap(page, ...survival);
  await until(t, page, `!/menu/i.test(${state("scene")})`, 30000, "SURVIVAL did not leave the menu");
  await t.pause(2500);  // the briefing's fade-in
  await t.tap(page, ...play);
  await until(t, page, `${state("inMatch")} && !${state("paused")}`, 60000, "no running match after PLAY");
  await t.pause(1500);
}

// Another tab in front hides the game's page, as switching apps on a phone does.
async function hideFor(t, page, ms) {
  const other = await t.browser.newPage();
  await other.bringToFront();
  await until(t, page, "document.visibilityState === 'hidden'", 5000, "the game's page did not go hidden");
  const seen = await quietly(page, "[Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state, window.zentraState && window.zentraState.frame]");
  await t.pause(ms);
  await other.close();
  await page.bringToFront();
  await until(t, page, "document.visibilityState === 'visible'", 5000, "the game's page did not come back");
  return { audio: seen[0], frame: seen[1] };
}

// ---- a picture server on another origin --------------------------------------------------------------

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function png(width, height) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);  // 8 bits, RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) rows.set([x * 16, y * 16, 200, 255], y * (width * 4 + 1) + 1 + x * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
                        chunk("IDAT", zlib.deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

// The most the endless picture sends; the browser's network buffers take in megabytes ahead of the page.
const endlessCap = 64 * 1024 * 1024;

function pictureServer() {
  const seen = { paths: [], endlessSent: 0, endlessClosed: false };
  const picture = png(16, 12);
  const server = http.createServer((req, res) => {
    seen.paths.push(req.url);
    const open = { "Access-Control-Allow-Origin": "*" };
    switch (req.url) {
      case "/me.png":
        res.writeHead(200, { ...open, "Content-Type": "image/png" });
        return res.end(picture);
      case "/endless.png": {
        // No length announced: only counting while it arrives can stop it.
        res.writeHead(200, { ...open, "Content-Type": "image/png" });
        const block = Buffer.concat([picture, Buffer.alloc(16384 - picture.length, 7)]);
        const more = () => {
          if (res.destroyed || seen.endlessSent > endlessCap) return;  // then it never ends
          seen.endlessSent += block.length;
          if (res.write(block)) setImmediate(more);
          else res.once("drain", more);
        };
        res.on("close", () => { seen.endlessClosed = true; });
        return more();
      }
      case "/broken.png":  // a picture's header over damaged data
        res.writeHead(200, { ...open, "Content-Type": "image/png" });
        return res.end(Buffer.concat([picture.subarray(0, 33), Buffer.alloc(200, 0x5a)]));
      case "/page.png":
        res.writeHead(200, { ...open, "Content-Type": "text/html" });
        return res.end("<!doctype html><title>not a picture</title>".repeat(20));
      case "/slow.png":
        res.writeHead(200, { ...open, "Content-Type": "image/png" });
        res.write(picture.subarray(0, 20));
        return setTimeout(() => res.end(picture.subarray(20)), 6000);
      case "/private.png":  // an answer this page is not allowed to read
        res.writeHead(200, { "Content-Type": "image/png" });
        return res.end(picture);
      default:
        res.writeHead(404, { ...open, "Content-Type": "text/plain" });
        return res.end("no such picture");
    }
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done({ server, seen, port: server.address().port })));
}

// The download driver's page, on a server of its own: the page itself, and the driver's script and code
// passed through from the game's server.
function driverPage(gameUrl, args) {
  const server = http.createServer((req, res) => {
    if (req.url === "/probe.html") {
      res.writeHead(200, { "Content-Type": "text/html" });
      return res.end(`<!doctype html><script>var Module = { arguments: ${JSON.stringify(args)}, ` +
                     `print: (s) => console.log(s), printErr: (s) => console.warn(s) };</script>` +
                     `<script src="http_probe.js"></script>`);
    }
    if (!/^\/http_probe\.(js|wasm)$/.test(req.url)) {
      res.writeHead(404);
      return res.end();
    }
    http.get(new URL(req.url.slice(1), gameUrl), (from) => {
      res.writeHead(from.statusCode, { "Content-Type": req.url.endsWith(".wasm") ? "application/wasm" : "text/javascript" });
      from.pipe(res);
    }).on("error", () => { res.writeHead(502); res.end(); });
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

module.exports = [
  {
    name: "platform-picture-downloads",
    async run(t) {
      const site = await pictureServer();
      let driverServer = null;
      const probePage = async (gameUrl, args) => (driverServer = await driverPage(gameUrl, args));
      try {
        const base = `http://127.0.0.1:${site.port}`;
        const maxBytes = 65536;
        const cases = [
          { url: `${base}/me.png`, want: /^ok 16x12 \d+$/ },
          { url: `${base}/endless.png`, want: new RegExp(`^failed: larger than ${maxBytes} bytes$`) },
          { url: `${base}/page.png`, want: /^failed: not a usable picture/ },
          { url: `${base}/broken.png`, want: /^failed: not a usable picture/ },
          { url: `${base}/gone.png`, want: /^failed: the server answered HTTP 404$/ },
          { url: `${base}/slow.png`, want: /^failed: timed out after 2 s$/ },
          { url: `${base}/private.png`, want: /^failed: the browser could not fetch it/ },
          { url: `http://user:secret@127.0.0.1:${site.port}/me.png`, want: /^failed: refused: the address carries a user name/ },
          { url: `ftp://127.0.0.1:${site.port}/me.png`, want: /^failed: refused: only http and https/ },
        ];
        const args = ["--max-bytes", String(maxBytes), "--timeout", "2", ...cases.map((c) => c.url)];
        // The driver runs in a page of another origin than the pictures'.
        const driver = await probePage(t.url, args);
        const page = await t.browser.newPage();
        const lines = [];
        page.on("console", (m) => lines.push(m.text()));
        await page.goto(`http://127.0.0.1:${driver.address().port}/probe.html`);
        const end = Date.now() + 30000;
        while (!lines.includes("probe: done") && Date.now() < end) await t.pause(100);
        t.check(lines.includes("probe: done"), "the downloads did not all end: " + lines.join(" | "));
        for (const c of cases) {
          const line = lines.find((l) => l.startsWith(`probe: ${c.url} `));
          const result = line ? line.slice(`probe: ${c.url} `.length) : "(nothing)";
          t.check(c.want.test(result), `${c.url}: ${result}`);
        }
        // The endless body was cut off while it streamed, not read to the end and then refused.
        t.check(site.seen.endlessClosed, "the endless picture's connection was not dropped");
        t.check(site.seen.endlessSent < endlessCap, `the server got to send all ${site.seen.endlessSent} bytes of the endless picture`);
        t.check(site.seen.paths.filter((p) => p === "/me.png").length === 1,
                "the address with a password reached the server: " + site.seen.paths.join(" "));
        t.note(`endless picture: ${(site.seen.endlessSent / 1024).toFixed(0)} KB sent before the page hung up (limit ${maxBytes / 1024} KB)`);
      } finally {
        for (const server of [site.server, driverServer]) {
          if (!server) continue;
          server.closeAllConnections && server.closeAllConnections();
          server.close();
        }
      }
    },
  },
  {
    name: "platform-sound-starts-on-first-tap",
    async run(t) {
      const page = await t.browser.newPage();
      page.on("console", (m) => { if (m.text().startsWith("[")) t.gameLog.push(m.text()); });
      await page.setViewport(t.phone);
      page.zentraCdp = await page.target().createCDPSession();
      await page.goto(t.address());
      await until(t, page, started, 90000, "the game did not start");
      await until(t, page, "Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audio", 10000, "the game opened no sound device");
      await t.pause(1000);
      const before = await quietly(page, "Module.SDL2.audioContext.state");
      t.check(before === "suspended", `before any tap the page's sound is ${before}, not suspended`);
      // Listen to what the game hands the speakers.
      await quietly(page, `(() => {
        const node = Module.SDL2.audio.scriptProcessorNode, fill = node.onaudioprocess;
        window.zentraLoudest = 0;
        node.onaudioprocess = (e) => {
          fill(e);
          const data = e.outputBuffer.getChannelData(0);
          for (let i = 0; i < data.length; i += 8) window.zentraLoudest = Math.max(window.zentraLoudest, Math.abs(data[i]));
        };
        return true;
      })()`);
      await t.tap(page, 0.5, 0.04);  // an empty spot above the consent card
      await until(t, page, "Module.SDL2.audioContext.state === 'running'", 3000, "the sound did not start on the first tap");
      await t.shot(page, "consent-with-sound");
      // The menus' music, once past the consent screen.
      await t.tap(page, ...consentNo);
      await until(t, page, `/menu/i.test(${state("scene")})`, 30000, "no main menu after the consent screen");
      await quietly(page, "window.zentraLoudest = 0");
      await t.pause(2000);
      const loudest = await quietly(page, "window.zentraLoudest");
      t.check(loudest > 0.001, `the game's music is silent in the menu (peak ${loudest})`);
      t.note(`sound: ${before} before the tap, running after; menu music peak ${loudest.toFixed(3)}`);
      await t.shot(page, "menu-with-sound");
    },
  },
  {
    name: "platform-away-pauses-the-match",
    async run(t) {
      const page = await t.newPage();
      await toMatch(t, page);
      t.check(await quietly(page, "Module.SDL2.audioContext.state === 'running'"), "no sound in the match");
      await t.shot(page, "in-play");
      const away = await hideFor(t, page, 1500);
      t.check(away.audio === "suspended", `the sound was ${away.audio} while the page was hidden`);
      await t.pause(500);
      const after = await quietly(page, "[window.zentraState.paused, window.zentraState.frame, Module.SDL2.audioContext.state]");
      t.check(after[0] === true, "the match is not paused after the page was hidden");
      t.check(after[2] === "running", `the sound is ${after[2]} after coming back`);
      t.check(t.gameLog.some((l) => l.includes("app: focus lost")), "the game did not note the lost focus");
      await t.shot(page, "back-paused");
      const frame = await quietly(page, state("frame"));
      await t.pause(1000);
      t.check((await quietly(page, state("frame"))) > frame, "no frames after coming back");
    },
  },
  {
    name: "platform-upright-phone-pauses-the-match",
    async run(t) {
      const page = await t.newPage();
      await toMatch(t, page);
      await page.setViewport({ ...t.phone, width: t.phone.height, height: t.phone.width, isLandscape: false });
      await until(t, page, state("paused"), 5000, "the match did not pause when the phone was turned upright");
      const audio = await quietly(page, "Module.SDL2.audioContext.state");
      t.check(audio === "suspended", `the sound is ${audio} while the phone is upright`);
      await t.shot(page, "upright");
      await page.setViewport(t.phone);
      await until(t, page, "Module.SDL2.audioContext.state === 'running'", 5000, "the sound did not come back in landscape");
      await t.pause(500);
      t.check(await quietly(page, state("paused")), "the match went on by itself after turning back");
      await t.shot(page, "landscape-again");
    },
  },
  {
    name: "platform-new-tab-and-vibration",
    async run(t) {
      const page = await t.newPage();
      // A phone's vibration motor, as a spy.
      await page.evaluateOnNewDocument(() => {
        window.zentraVibrations = [];
        Object.defineProperty(Navigator.prototype, "vibrate",
          { configurable: true, value(pattern) { window.zentraVibrations.push(pattern); return true; } });
      });
      await page.reload();
      await toMainMenu(t, page);
      const opened = new Promise((done) => t.browser.on("targetcreated", (target) => {
        if (target !== page.target() && target.type() === "page") done(target);
      }));
      await t.tap(page, ...moreGames);
      const target = await Promise.race([opened, t.pause(5000).then(() => null)]);
      if (!t.check(target, "MORE GAMES opened no tab")) return;
      const info = (await page.zentraCdp.send("Target.getTargetInfo", { targetId: target._targetId })).targetInfo;
      t.check(/^https:\/\/play\.google\.com\/store\/apps\/developer/.test(info.url), `the new tab shows ${info.url}`);
      t.check(info.canAccessOpener === false, "the new tab can reach back into the game's page");
      const tab = await target.page();
      if (tab) await tab.close();
      await page.bringToFront();
      const frame = await quietly(page, state("frame"));
      await t.pause(1000);
      t.check((await quietly(page, state("frame"))) > frame, "the game stopped after opening the tab");
      t.check(/menu/i.test(await quietly(page, state("scene"))), "the game left its menu");
      await t.shot(page, "menu-after-link");

      // A gun the player cannot pay for: the phone buzzes with the "not enough cash" card.
      await t.tap(page, ...guns);
      await t.pause(2000);
      await t.tap(page, ...nextGun);
      await t.pause(800);
      await t.shot(page, "gun-shop");
      await t.tap(page, ...buyGun);
      await until(t, page, "window.zentraVibrations.length > 0", 3000, "buying a gun without the cash did not vibrate");
      t.check(JSON.stringify(await quietly(page, "window.zentraVibrations")) === "[400]", "the vibration is not one 400 ms buzz");
      await t.shot(page, "need-cash");

      // An address asked for long after any tap waits for the next one and opens from inside it.
      await t.pause(5500);  // past the browser's grace for the last tap
      const later = "https://example.invalid/later";
      t.check(await quietly(page, `Module.zentraPlatform.openUrl("${later}")`) === 2, "the late address did not wait for a tap");
      const openedLater = new Promise((done) => t.browser.on("targetcreated", (target) => {
        if (target.type() === "page" && target.url() === later) done(target);
      }));
      await t.tap(page, 0.5, 0.9);  // below the card
      t.check(await Promise.race([openedLater, t.pause(5000).then(() => null)]), "the late address did not open on the next tap");
    },
  },
  {
    name: "platform-rewarded-video",
    async run(t) {
      const page = await t.newPage();
      await toMainMenu(t, page);
      t.check(t.gameLog.some((l) => l.includes("HandleRewardBasedVideoLoaded")), "the display-ads stand-in loaded no video");
      const cash = await quietly(page, state("cash"));
      await t.tap(page, ...freeCoins);
      await t.pause(1500);
      await t.shot(page, "rewarded-video");
      // The reward needs the whole video; its close button then ends it.
      await t.pause(15000);
      await t.shot(page, "video-watched");
      await t.tap(page, ...adClose);
      await until(t, page, `${state("cash")} > ${cash}`, 5000, `no reward after the video (cash stays ${cash})`);
      t.check(/menu/i.test(await quietly(page, state("scene"))), "the video did not close back to the menu");
      await t.pause(500);
      await t.shot(page, "menu-rewarded");
      t.note(`cash ${cash} -> ${await quietly(page, state("cash"))} after the rewarded video`);
    },
  },
];
