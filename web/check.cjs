// A first look at the browser build in a real browser: Debian's chromium, headless, drawing WebGL2 with
// SwiftShader, emulating a landscape phone (915x412 CSS pixels at a device-pixel ratio of 2.625, touch).
// Loads the page, waits for the game's first frame, checks that the canvas is drawn at the phone's real
// pixel size and that frames keep coming, taps the consent screen's second button, and saves a picture of
// each step to look at. Exits non-zero with the reason when a step fails.
//   node web/check.cjs URL OUT_DIR        (scripts/web --check runs it against a fresh server)
"use strict";
const puppeteer = require("puppeteer-core");

const [url, outDir] = process.argv.slice(2);
const { phone, pause, framesPerSecond } = require("./tests/lib.cjs");

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.ZENTRA_CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  const failures = [];
  const log = [];
  try {
    const page = await browser.newPage();
    page.on("console", (m) => log.push(m.text()));
    page.on("pageerror", (e) => failures.push("the page threw: " + e.message));
    await page.setViewport(phone);
    const loadStart = Date.now();
    await page.goto(url);
    const started = await page.waitForFunction(
      () => document.getElementById("cover").classList.contains("hidden") ||
            document.getElementById("cover").classList.contains("failed"),
      { timeout: 60000 }).then(() => true, () => false);
    const failedText = await page.evaluate(() =>
      document.getElementById("cover").classList.contains("failed") ? document.getElementById("status").textContent : "");
    if (!started) failures.push("the game did not start within 60 s");
    if (failedText) failures.push("the page says: " + failedText);
    console.log(`started ${Date.now() - loadStart} ms after the page was asked for`);
    if (started && !failedText) {
      await pause(1500);
      await page.screenshot({ path: `${outDir}/1-consent.png` });
      const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      const wantW = Math.round(phone.width * phone.deviceScaleFactor);
      const wantH = Math.round(phone.height * phone.deviceScaleFactor);
      console.log(`canvas ${w}x${h}`);
      if (Math.abs(w - wantW) > 1 || Math.abs(h - wantH) > 1)
        failures.push(`the canvas is ${w}x${h}, not the phone's ${wantW}x${wantH}`);
      const menuFps = await framesPerSecond(page, 2);
      console.log(`page frames per second on the consent screen: ${menuFps.toFixed(1)}`);
      if (menuFps < 1) failures.push("no frames are coming");
      // The consent card's second button ("NO, GENERAL ADS"), where the phone layout puts it.
      await page.touchscreen.tap(phone.width * 0.625, phone.height * 0.79);
      await pause(3000);
      await page.screenshot({ path: `${outDir}/2-after-consent.png` });
      const metrics = await page.metrics();
      console.log(`JavaScript heap ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MB`);
    }
  } finally {
    await browser.close();
  }
  const aborts = log.filter((line) => /abort|exception|RuntimeError/i.test(line));
  for (const line of aborts) failures.push("the console says: " + line);
  console.log("game log:\n  " + log.filter((l) => l.startsWith("[")).join("\n  "));
  if (failures.length) {
    console.error("check failed:\n  " + failures.join("\n  "));
    process.exit(1);
  }
  console.log(`check passed; pictures in ${outDir}`);
})().catch((error) => {
  console.error("check failed: " + error.stack);
  process.exit(1);
});
