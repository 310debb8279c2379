// The browser build's figures from one run in Debian's chromium, headless on SwiftShader, as a landscape
// phone (915x412 CSS pixels at a device-pixel ratio of 2.625, touch):
//   - the download: zentra.wasm, zentra.data and zentra.js, each gzipped (-9), and their sum
//   - from the page being asked for to the first frame, to the first tap the game acts on (the consent
//     card's), and to the main menu taking taps
//   - game frames per second in the main menu and in a survival match
//   - the page's peak memory: the JavaScript heap's peak (DevTools Performance.getMetrics) plus the
//     WebAssembly memory (which only grows, so its size at the end is its peak)
// Prints a table against the budgets and writes the figures as JSON.
//   node bench/web/figures.cjs URL BUILD_DIR [OUT_JSON]     (scripts/web --figures runs it on a fresh server)
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { TestKit, pause } = require("../../web/tests/lib.cjs");

const MB = 1024 * 1024;
const budgets = { downloadGz: 3 * MB, menusMs: 3000, matchFps: 30 };

const [url, buildDir, outJson] = process.argv.slice(2);
if (!url || !buildDir) {
  console.error("usage: node bench/web/figures.cjs URL BUILD_DIR [OUT_JSON]");
  process.exit(2);
}

function sizes() {
  const out = {};
  let total = 0;
  for (const name of ["zentra.wasm", "zentra.data", "zentra.js"]) {
    const bytes = fs.readFileSync(path.join(buildDir, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    out[name] = { bytes: bytes.length, gzipped: gz };
    total += gz;
  }
  out.totalGzipped = total;
  return out;
}

// Game frames per second over a stretch: the frames the game ran, from its published frame counter.
async function gameFps(kit, page, seconds) {
  const a = await kit.state(page);
  const t0 = Date.now();
  await pause(seconds * 1000);
  const b = await kit.state(page);
  return (b.frame - a.frame) / ((Date.now() - t0) / 1000);
}

class MemoryWatch {
  constructor(page) {
    this.page = page;
    this.jsHeapPeak = 0;
    this.wasmBytes = 0;
  }
  async sample() {
    const { metrics } = await this.page.zentraCdp.send("Performance.getMetrics");
    const used = metrics.find((m) => m.name === "JSHeapUsedSize");
    if (used) this.jsHeapPeak = Math.max(this.jsHeapPeak, used.value);
    const wasm = await this.page.evaluate(() => (window.Module && Module.HEAPU8 ? Module.HEAPU8.length : 0));
    this.wasmBytes = Math.max(this.wasmBytes, wasm);
  }
}

(async () => {
  const figures = { when: new Date().toISOString(), url, viewport: "915x412 x2.625, touch", download: sizes() };
  const kit = new TestKit(url, path.join(buildDir, "bench"));
  try {
    await kit.open();
    const page = await kit.newPage();
    await page.zentraCdp.send("Performance.enable");
    const memory = new MemoryWatch(page);
    await kit.waitStarted(page);
    figures.firstFrameMs = Math.round(await page.evaluate(() => performance.now()));
    await memory.sample();
    figures.firstTapTakenMs = await kit.toMainMenu(page);
    figures.mainMenuMs = Math.round(await page.evaluate(() => performance.now()));
    if (figures.firstTapTakenMs !== null) figures.firstTapTakenMs = Math.round(figures.firstTapTakenMs);
    await pause(1000);
    await memory.sample();
    figures.menuFps = await gameFps(kit, page, 5);
    await memory.sample();
    await kit.shot(page, "menus");

    await kit.toSurvivalMatch(page);
    await pause(2000);
    await memory.sample();
    figures.matchFps = await gameFps(kit, page, 10);
    await memory.sample();
    await kit.shot(page, "match");
    const state = await kit.state(page);
    figures.matchScene = state.scene;
    figures.matchStillOn = state.inMatch;
    figures.memory = { jsHeapPeak: memory.jsHeapPeak, wasm: memory.wasmBytes, total: memory.jsHeapPeak + memory.wasmBytes };
  } finally {
    await kit.close();
  }

  const d = figures.download;
  const mb = (b) => (b / MB).toFixed(2) + " MB";
  const rows = [
    ["download, gzipped: wasm + data + js", "≤ 3.00 MB",
      `${mb(d.totalGzipped)} (${mb(d["zentra.wasm"].gzipped)} + ${mb(d["zentra.data"].gzipped)} + ${mb(d["zentra.js"].gzipped)})`,
      d.totalGzipped <= budgets.downloadGz],
    ["page asked for to the first frame", "—", `${figures.firstFrameMs} ms`, null],
    ["page asked for to the first tap the game takes (consent)", "≤ 3000 ms",
      figures.firstTapTakenMs === null ? "no tap taken" : `${figures.firstTapTakenMs} ms`,
      figures.firstTapTakenMs !== null && figures.firstTapTakenMs <= budgets.menusMs],
    ["page asked for to the main menu taking taps", "—", `${figures.mainMenuMs} ms`, null],
    ["frames per second, main menu", "—", figures.menuFps.toFixed(1), null],
    [`frames per second, survival match (${figures.matchScene})`, "≥ 30", figures.matchFps.toFixed(1),
      figures.matchFps >= budgets.matchFps],
    ["peak memory: JavaScript heap + WebAssembly memory", "—",
      `${mb(figures.memory.total)} (${mb(figures.memory.jsHeapPeak)} + ${mb(figures.memory.wasm)})`, null],
  ];
  console.log("| figure | budget | measured | |\n| --- | --- | --- | --- |");
  for (const [what, budget, measured, ok] of rows)
    console.log(`| ${what} | ${budget} | ${measured} | ${ok === null ? "" : ok ? "pass" : "miss"} |`);
  if (!figures.matchStillOn) console.log("(the match ended while it was measured: the figure covers its end too)");
  const out = outJson || path.join(buildDir, "bench", "figures.json");
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.writeFileSync(out, JSON.stringify(figures, null, 2) + "\n");
  console.log(`figures in ${out}; pictures beside it`);
})().catch((error) => {
  console.error("the figures could not be taken: " + (error.stack || error));
  process.exit(1);
});
