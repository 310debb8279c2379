// The browser suite: Debian's chromium, headless, drawing WebGL2 with SwiftShader, emulating a landscape
// phone (915x412 CSS pixels at a device-pixel ratio of 2.625, touch). Every web/tests/*.test.cjs exports
// a list of { name, run(t) }; each test gets its own browser profile (storage, service worker) and the
// helpers in lib.cjs. Pictures go to OUT_DIR/<test>/. Exits non-zero when a test fails.
//   node web/tests/run.cjs URL OUT_DIR [NAME_FILTER]      (scripts/web --test runs it against a fresh server)
"use strict";
const fs = require("fs");
const path = require("path");
const { TestKit } = require("./lib.cjs");

const [url, outDir, filter] = process.argv.slice(2);
if (!url || !outDir) {
  console.error("usage: node web/tests/run.cjs URL OUT_DIR [NAME_FILTER]");
  process.exit(2);
}

(async () => {
  const tests = [];
  for (const file of fs.readdirSync(__dirname).filter((f) => f.endsWith(".test.cjs")).sort())
    for (const test of require(path.join(__dirname, file))) tests.push({ file, ...test });
  const chosen = tests.filter((t) => !filter || t.name.includes(filter));
  if (chosen.length === 0) {
    console.error(`no browser test matches "${filter}"`);
    process.exit(2);
  }
  const failed = [];
  for (const test of chosen) {
    const started = Date.now();
    const kit = new TestKit(url, path.join(outDir, test.name.replace(/[^A-Za-z0-9._-]+/g, "-")));
    let error = null;
    try {
      await kit.open();
      await test.run(kit);
      if (kit.failures.length) error = kit.failures.join("\n    ");
    } catch (e) {
      error = [...kit.failures, (e && e.stack) || String(e)].join("\n    ");
    } finally {
      await kit.close();
    }
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (error) {
      failed.push(test.name);
      console.log(`FAIL ${test.name} (${seconds} s)\n    ${error}`);
      if (kit.gameLog.length) console.log("    game log (last lines):\n      " + kit.gameLog.slice(-25).join("\n      "));
    } else {
      console.log(`ok   ${test.name} (${seconds} s)`);
    }
    for (const line of kit.notes) console.log(`     ${line}`);
  }
  console.log(`${chosen.length - failed.length} of ${chosen.length} browser tests passed; pictures in ${outDir}`);
  process.exit(failed.length ? 1 : 0);
})().catch((error) => {
  console.error("the browser suite could not run: " + (error.stack || error));
  process.exit(1);
});
