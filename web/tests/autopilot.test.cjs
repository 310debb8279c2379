// The autopilot plays a whole survival match in the page, in the same fixed steps as a headless run on the
// desktop, and prints the same one-line summary.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");

// The desktop's summary for the same run: the headless game of this tree (ZENTRA_DESKTOP, or build/zentra
// beside the sources) on a fresh profile. Null when there is no desktop build to ask.
function desktopSummary(mode, seed) {
  const exe = process.env.ZENTRA_DESKTOP || path.join(__dirname, "..", "..", "build", "zentra");
  if (!fs.existsSync(exe)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zentra-desktop-"));
  try {
    const run = spawnSync(exe, ["--headless", "--autopilot", mode, "--seed", String(seed), "--profile",
      path.join(dir, "profile.db")], { encoding: "utf8", timeout: 300000 });
    return (run.stdout || "").split("\n").find((l) => l.startsWith("{")) || null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = [{
  name: "autopilot-survival",
  async run(t) {
    const seed = 1;
    const started = Date.now();
    const page = await t.newPage({ autopilot: "survival", seed });
    await t.waitStarted(page);
    await t.pause(1500);
    await t.shot(page, "under-way");
    const line = await t.waitForLine(page, /^\{"mode":/, 600000);
    const seconds = (Date.now() - started) / 1000;
    t.note(`summary: ${line}`);
    let summary = null;
    try { summary = JSON.parse(line); } catch (e) { t.fail(`the summary is not JSON: ${line}`); }
    if (summary) {
      t.check(!summary.error, `the run did not finish: ${summary.error}`);
      t.check(summary.mode === "survival" && summary.map, "the summary names no survival map");
      t.check(summary.seconds > 0 && summary.kills > 0, "the player survived no time or killed nobody");
      t.check(summary.cash_after > summary.cash_before, "the match paid nothing");
      t.note(`${summary.frames} frames in ${seconds.toFixed(1)} s: ${(summary.frames / seconds).toFixed(0)} frames a second`);
    }
    const desktop = desktopSummary("survival", seed);
    if (desktop) t.check(line === desktop, `the desktop's headless summary for seed ${seed} is ${desktop}`);
    else t.note("no desktop build to compare the summary with (build/zentra or ZENTRA_DESKTOP)");
    await t.waitForLine(page, /the game ended \(status \d+\)/, 10000).then(
      (l) => t.check(/status 0/.test(l), `the game ended with ${l}`));
    await t.shot(page, "ended");
  },
}];
