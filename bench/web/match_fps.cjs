// Frames per second of a match in the browser build, as a phone sees it (915x412 CSS px at 2.625, touch,
// SwiftShader WebGL2), with the game's own time per frame beside the page's animation-frame rate: when
// the page draws fewer frames than the game's frame time allows, the time goes to the GPU side (SwiftShader
// rasterizing, the compositor), otherwise to the game's code on the page's thread.
//   node bench/web/match_fps.cjs [URL | BUILD_DIR ...] [--scene Arena | --autopilot survival] [--ratio 2.625]
//        [--warmup 6] [--seconds 8] [--runs 1] [--shot FILE.png] [--query key=value&...]
// Without a scene or a mode it measures the first menu and a survival match (briefing, then PLAY). A build
// directory is served on a free local port; several are measured in turns (A, B, A, B...), which keeps a
// comparison fair on a machine whose load changes; with --runs above 1 the medians follow. The last line
// the game logged about keeping up (the quality level and resolution it settled on) is shown beside each.
// The default is build-web/. NODE_PATH must reach puppeteer-core (scripts/web installs it into
// ~/.cache/zentra-web/node/node_modules).
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { TestKit, phone } = require(path.join(__dirname, "../../web/tests/lib.cjs"));

function parse(argv) {
  const o = { targets: [], query: null, ratio: phone.deviceScaleFactor,
              warmup: 6, seconds: 8, runs: 1, shot: "" };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i], v = argv[i + 1];
    if (a === "--scene") { o.query = { scene: v }; ++i; }
    else if (a === "--autopilot") { o.query = { autopilot: v }; ++i; }
    else if (a === "--ratio") { o.ratio = Number(v); ++i; }
    else if (a === "--warmup") { o.warmup = Number(v); ++i; }
    else if (a === "--seconds") { o.seconds = Number(v); ++i; }
    else if (a === "--runs") { o.runs = Number(v); ++i; }
    else if (a === "--shot") { o.shot = v; ++i; }
    else if (a === "--query") { o.query = Object.fromEntries(new URLSearchParams(v)); ++i; }
    else if (!a.startsWith("--")) o.targets.push(a);
    else throw new Error("unknown option " + a);
  }
  if (!o.targets.length) o.targets.push(path.join(__dirname, "../../build-web"));
  return o;
}

// Serves a build directory on a free port of 127.0.0.1; resolves to its address.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                  ".data": "application/octet-stream", ".json": "application/json", ".png": "image/png",
                  ".webmanifest": "application/manifest+json" };
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.resolve(root, "." + (name.endsWith("/") ? name + "index.html" : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                         "Cache-Control": "no-cache" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => {
    server.unref();
    done(`http://127.0.0.1:${server.address().port}/`);
  }));
}

// Times every call of the game's frame from inside the page: the main loop's pre and post hooks wrap it.
function measure(seconds) {
  return new Promise((done) => {
    const frameMs = [];
    let began = 0;
    Module.preMainLoop = () => { began = performance.now(); };
    Module.postMainLoop = () => { if (began) frameMs.push(performance.now() - began); began = 0; };
    let frames = 0;
    const start = performance.now();
    const step = () => {
      frames++;
      if (performance.now() - start < seconds * 1000) requestAnimationFrame(step);
      else {
        Module.preMainLoop = Module.postMainLoop = undefined;
        const elapsed = (performance.now() - start) / 1000;
        frameMs.sort((a, b) => a - b);
        const at = (q) => frameMs.length ? frameMs[Math.min(frameMs.length - 1, Math.floor(q * frameMs.length))] : 0;
        done({ fps: frames / elapsed, gameFrames: frameMs.length / elapsed, median: at(0.5), p90: at(0.9),
               canvas: `${Module.canvas.width}x${Module.canvas.height}` });
      }
    };
    requestAnimationFrame(step);
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : 0; };

(async () => {
  const o = parse(process.argv.slice(2));
  const urls = [];
  for (const t of o.targets) urls.push(/^https?:/.test(t) ? t : await serve(t));
  // The menus (the first screen a player meets) and a match, unless one was named.
  // The match: the survival map's briefing, then PLAY (the autopilot would play faster than it is shown).
  const cases = o.query ? [o.query] : [{}, { scene: "Arena", play: true }];
  const kit = new TestKit(urls[0], path.join(require("os").tmpdir(), "zentra-match-fps"));
  await kit.open();
  const results = new Map();  // target and case -> runs
  try {
    for (let run = 0; run < o.runs; ++run) for (const query of cases) for (let i = 0; i < urls.length; ++i) {
      const viewport = { ...phone, deviceScaleFactor: o.ratio };
      kit.phone = viewport;
      kit.url = urls[i];
      const logFrom = kit.gameLog.length;
      const { play, ...address } = query;
      const page = await kit.newPage(address, viewport);
      await kit.waitStarted(page);
      if (play) {
        await kit.pause(2000);
        await kit.tap(page, 0.69, 0.8);
      }
      await kit.pause(o.warmup * 1000);
      const r = await page.evaluate(measure, o.seconds);
      const label = query.play ? "match" : query.autopilot || query.scene || "menus";
      if (o.shot) await page.screenshot({ path: o.shot.replace(/\.png$/, "") + `-${i}-${label}.png` });
      const quality = kit.gameLog.slice(logFrom).filter((l) => /keeping up with/.test(l)).pop() || "";
      const what = `${o.targets[i]} ${label}`;
      console.log(`${what} canvas ${r.canvas}: ${r.fps.toFixed(1)} fps, game frame median ${r.median.toFixed(1)} ms, ` +
                  `p90 ${r.p90.toFixed(1)} ms${quality ? "; last " + quality.replace(/^.*render: /, "") : ""}`);
      if (!results.has(what)) results.set(what, []);
      results.get(what).push(r.fps);
      await page.close();
    }
    if (o.runs > 1) for (const [what, fps] of results)
      console.log(`median of ${fps.length}: ${what} ${median(fps).toFixed(1)} fps (${fps.map((f) => f.toFixed(1)).join(", ")})`);
  } finally {
    for (const line of kit.gameLog.filter((l) => /error|warn/i.test(l)).slice(-4)) console.log("  page: " + line);
    await kit.close();
  }
})().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
