// What every browser test uses: a phone page on the game, waiting for it to start, taps and multi-finger
// touches through the DevTools protocol (real touch events, as a phone's browser sends them), pictures,
// and checks that collect failures instead of stopping at the first.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

const phone = { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Animation frames per second a page gets over a stretch of seconds.
function framesPerSecond(page, seconds) {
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
    page.zentraConsole = [];  // every line the page printed, in order
    page.zentraListeners = [];
    page.on("console", (m) => {
      const text = m.text();
      page.zentraConsole.push(text);
      for (const listen of page.zentraListeners.slice()) listen(text);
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

  // The first line the page prints (or has printed) that matches `pattern`; fails after the time.
  async waitForLine(page, pattern, timeoutMs = 60000) {
    const seen = page.zentraConsole.find((l) => pattern.test(l));
    if (seen !== undefined) return seen;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        page.zentraListeners = page.zentraListeners.filter((l) => l !== listen);
        reject(new Error(`the page printed no line like ${pattern} within ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const listen = (text) => {
        if (!pattern.test(text)) return;
        clearTimeout(timer);
        page.zentraListeners = page.zentraListeners.filter((l) => l !== listen);
        resolve(text);
      };
      page.zentraListeners.push(listen);
    });
  }

  // The game's published state (window.zentraState), or null before the first frame.
  async state(page) {
    return page.evaluate(() => (window.zentraState ? { ...window.zentraState } : null));
  }

  // Waits until `test(state)` holds for the published state; returns that state, or fails after the time.
  async waitForState(page, test, what, timeoutMs = 30000) {
    const until = Date.now() + timeoutMs;
    let last = null;
    for (;;) {
      last = await this.state(page);
      if (last && test(last)) return last;
      if (Date.now() > until) throw new Error(`${what}: not within ${timeoutMs / 1000} s (state ${JSON.stringify(last)})`);
      await pause(100);
    }
  }

  // The state once `count` frames have passed since `frame` (or after two seconds, whatever came).
  async nextFrames(page, frame, count = 1) {
    const until = Date.now() + 2000;
    for (;;) {
      const s = await this.state(page);
      if ((s && s.frame >= frame + count) || Date.now() > until) return s;
      await pause(15);
    }
  }

  // Where the game says a finger would press `what` now, in CSS pixels: a control by name or path
  // ("NameDialog/Card/OK"), "stick", or a touch button's label ("FIRE"). Null while it is not on the
  // screen or takes no taps.
  async where(page, what) {
    const f = await page.evaluate((w) => {
      window.zentraAsk = w;
      window.zentraPlace = null;
      if (window.Module && Module._zentraFindPlace) Module._zentraFindPlace();
      return window.zentraPlace;
    }, what);
    return f ? { x: f[0] * this.phone.width, y: f[1] * this.phone.height } : null;
  }

  // Waits until `what` can be pressed; returns its place, or fails after the time.
  async waitFor(page, what, timeoutMs = 30000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const at = await this.where(page, what);
      if (at) return at;
      if (Date.now() > until) throw new Error(`${what} did not come up on the screen within ${timeoutMs / 1000} s`);
      await pause(100);
    }
  }

  // A finger's tap where `what` shows, once it shows (the game wants a moment between seeing a screen
  // and taking a tap on it, like a player's).
  async tapOn(page, what, timeoutMs = 30000) {
    const at = await this.waitFor(page, what, timeoutMs);
    await this.tap(page, at.x, at.y);
    return at;
  }

  // From the consent screen to the main menu as a first-time player gets there: the consent card's
  // "relevant ads" button, then the name dialog when the profile has no name yet. Returns the ms (page
  // time) of the consent tap the game acted on: an early tap the game has not yet taken is tried again.
  async toMainMenu(page, timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    let tookTapAt = null;
    for (;;) {
      if (await this.where(page, "Survival")) return tookTapAt;
      if (Date.now() > until) throw new Error(`the main menu did not come up within ${timeoutMs / 1000} s`);
      const consent = await this.where(page, "RelevantAds");
      if (consent) {
        const at = await page.evaluate(() => performance.now());
        await this.tap(page, consent.x, consent.y);
        for (let i = 0; i < 10 && tookTapAt === null; i++) {
          await pause(100);
          if (!(await this.where(page, "RelevantAds"))) tookTapAt = at;
        }
        continue;
      }
      if (await this.where(page, "NameDialog/Card/NameInput")) {
        await this.shot(page, "name-dialog");
        await this.tapOn(page, "NameDialog/Card/NameInput");
        await pause(300);
        await page.keyboard.type("Pilot", { delay: 40 });
        await this.tapOn(page, "NameDialog/Card/OK");
      }
      await pause(100);
    }
  }

  // From the main menu into a live survival match: SURVIVAL, then the objective screen's play button.
  async toSurvivalMatch(page, shots = false) {
    await this.tapOn(page, "Survival");
    await this.waitFor(page, "HudPlayButton", 60000);
    if (shots) {
      await pause(500);
      await this.shot(page, "objective");
    }
    await this.tapOn(page, "HudPlayButton");
    return this.waitForState(page, (s) => s.inMatch && !s.paused, "the match did not start");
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
    await this.fingers(page, [{ ...at, id: 0 }]);
    await pause(holdMs);
    await this.fingers(page, []);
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

  // The fingers on the screen from now on ({ x, y, id }): a new id lands, a known one moves, one left out
  // lifts; none lifts them all. As the DevTools protocol takes it: a start while any finger lands, a move
  // otherwise (lifting those left out), an end with no points.
  async fingers(page, points) {
    const down = page.zentraFingers || (page.zentraFingers = new Set());
    const type = points.length === 0 ? "touchEnd" : points.some((p) => !down.has(p.id)) ? "touchStart" : "touchMove";
    await this.touch(page, type, points);
    page.zentraFingers = new Set(points.map((p) => p.id));
  }

  // Animation frames per second the page gets over a stretch.
  async framesPerSecond(page, seconds = 2) {
    return framesPerSecond(page, seconds);
  }

  check(condition, what) {
    if (!condition) this.fail(what);
    return !!condition;
  }

  fail(what) { this.failures.push(what); }

  note(text) { this.notes.push(text); }
}

module.exports = { TestKit, phone, pause, framesPerSecond };
