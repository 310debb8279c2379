// What every browser test uses: a phone page on the game, waiting for it to start, taps and multi-finger
// touches through the DevTools protocol (real touch events, as a phone's browser sends them), pictures,
// and checks that collect failures instead of stopping at the first.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

const phone = { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class TestKit {
  constructor(url, outDir) {
    this.url = url;
    this.outDir = outDir;
    this.phone = phone;
    this.failures = [];
    this.notes = [];       // figures and remarks printed under the test's line
    this.gameLog = [];     // the game's own log lines ("[...]") and anything alarming from the page
    this.pictures = 0;
    this.pause = pause;
  }

  async open(extraArgs = []) {
    fs.mkdirSync(this.outDir, { recursive: true });
    this.userDataDir = fs.mkdtempSync(path.join(require("os").tmpdir(), "zentra-web-test-"));
    this.browser = await puppeteer.launch({
      executablePath: process.env.ZENTRA_CHROMIUM || "/usr/bin/chromium",
      headless: "new",
      userDataDir: this.userDataDir,
      args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...extraArgs],
    });
  }

  async close() {
    if (this.browser) await this.browser.close().catch(() => {});
    if (this.userDataDir) fs.rmSync(this.userDataDir, { recursive: true, force: true });
  }

  // A new tab on the game as a phone; query holds the address's options ({ autopilot: "survival" }).
  async newPage(query = {}, viewport = phone) {
    const page = await this.browser.newPage();
    page.on("console", (m) => {
      const text = m.text();
      if (text.startsWith("[") || /abort|exception|RuntimeError|error/i.test(text)) this.gameLog.push(text);
    });
    page.on("pageerror", (e) => this.fail("the page threw: " + e.message));
    await page.setViewport(viewport);
    page.zentraCdp = await page.target().createCDPSession();
    await this.goto(page, query);
    return page;
  }

  address(query = {}) {
    const search = new URLSearchParams(query).toString();
    return this.url + (search ? "?" + search : "");
  }

  async goto(page, query = {}) {
    await page.goto(this.address(query));
  }

  // Waits until the cover gives way to the game's first frame; fails the test when the page reports an
  // error or nothing happens within the time.
  async waitStarted(page, timeoutMs = 90000) {
    const started = Date.now();
    const ok = await page.waitForFunction(
      () => document.getElementById("cover").classList.contains("hidden") ||
            document.getElementById("cover").classList.contains("failed"),
      { timeout: timeoutMs }).then(() => true, () => false);
    const failedText = await page.evaluate(() =>
      document.getElementById("cover").classList.contains("failed") ? document.getElementById("status").textContent : "");
    if (!ok) throw new Error(`the game did not start within ${timeoutMs / 1000} s`);
    if (failedText) throw new Error("the page says: " + failedText);
    return Date.now() - started;
  }

  async shot(page, name) {
    this.pictures++;
    const file = path.join(this.outDir, `${String(this.pictures).padStart(2, "0")}-${name}.png`);
    await page.screenshot({ path: file });
    return file;
  }

  // One finger down and up at CSS pixel (x, y) or at fractions of the page when both are below 1.
  async tap(page, x, y, holdMs = 60) {
    const at = this.at(x, y);
    await this.touch(page, "touchStart", [at]);
    await pause(holdMs);
    await this.touch(page, "touchEnd", []);
  }

  at(x, y) {
    return (x <= 1 && y <= 1) ? { x: x * this.phone.width, y: y * this.phone.height } : { x, y };
  }

  // A raw touch event: type is touchStart, touchMove, touchEnd or touchCancel; points are the fingers
  // still down ({ x, y, id }), as the DevTools protocol wants them.
  async touch(page, type, points) {
    await page.zentraCdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 8, radiusY: 8, force: 1 })),
    });
  }

  // Animation frames per second the page gets over a stretch.
  async framesPerSecond(page, seconds = 2) {
    return page.evaluate((s) => new Promise((done) => {
      let frames = 0;
      const start = performance.now();
      const step = () => {
        frames++;
        if (performance.now() - start < s * 1000) requestAnimationFrame(step);
        else done(frames / ((performance.now() - start) / 1000));
      };
      requestAnimationFrame(step);
    }), seconds);
  }

  check(condition, what) {
    if (!condition) this.fail(what);
    return !!condition;
  }

  fail(what) { this.failures.push(what); }

  note(text) { this.notes.push(text); }
}

module.exports = { TestKit, phone, pause };
