// Every way a browser player steers the game, with real input through the DevTools protocol: three
// fingers on the touch controls at once, the touch layout editor, a gamepad through the browser's gamepad
// list, the device's orientation for gyro aim, and the mouse with the pointer lock of a desktop browser.
// What the game did is read back from window.zentraState.
"use strict";

// The menus' canvas keeps the reference height (720 units) on a wide screen, so on this phone one unit
// is 412 / 720 CSS pixels, and the screen is 1600 units wide.
const MENU = 412 / 720;
const menu = (x, y) => ({ x: x * MENU, y: y * MENU });
const at = {
  consent: { x: 0.625 * 915, y: 0.79 * 412 },
  survival: menu(250, 304),
  settings: menu(1410, 494),
  controls: menu(1470, 134),
  back: menu(110, 134),
  touchLayout: menu(1200, 639),
  controlsHeading: menu(860, 217),
  gyroWhileAiming: menu(1070, 383),
  editorDone: menu(1123, 182),
  play: menu(1100, 574),
};

// The touch controls' reference screen is 1280x720, scaled by the mean of the width and height ratios;
// each control hangs from its nearest corner. On this phone the screen is 1431x644 units.
const TOUCH_SCALE = Math.sqrt((915 * 2.625 / 1280) * (412 * 2.625 / 720)) / 2.625;
const FRAME = { x: 915 / TOUCH_SCALE, y: 412 / TOUCH_SCALE };
function control(cx, cy) {
  const x = cx < 640 ? cx : FRAME.x - (1280 - cx);
  const y = cy < 360 ? cy : FRAME.y - (720 - cy);
  return { x: x * TOUCH_SCALE, y: y * TOUCH_SCALE };
}
const touchAt = {
  stick: control(190, 530),
  fire: control(1130, 540),
  aim: control(980, 458),
  look: { x: 560, y: 150 },  // the right half, clear of the buttons and the banner
};

const state = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zentraState || {})));

async function waitState(page, test, what, timeoutMs = 60000) {
  const ok = await page.waitForFunction(test, { timeout: timeoutMs, polling: 100 }).then(() => true, () => false);
  if (!ok) throw new Error(`${what} did not happen within ${timeoutMs / 1000} s; the state: ${JSON.stringify(await state(page))}`);
}

// Taps until `test` holds: a menu that is still building ignores a tap, and frames are slow here.
async function tapUntil(t, page, point, test, what, tries = 4) {
  for (let i = 0; i < tries; i++) {
    if (t.mouse) await page.mouse.click(point.x, point.y, { delay: 150 });
    else await t.tap(page, point.x, point.y, 120);
    const ok = await page.waitForFunction(test, { timeout: 4000, polling: 100 }).then(() => true, () => false);
    if (ok) return;
  }
  throw new Error(`${what}: nothing came of ${tries} taps; the state: ${JSON.stringify(await state(page))}`);
}

async function toMenus(t, page) {
  await t.waitStarted(page);
  await waitState(page, () => window.zentraState && window.zentraState.scene === "Splash", "the splash");
  await t.pause(1000);
  await tapUntil(t, page, at.consent, () => window.zentraState.scene === "Menus", "leaving the consent screen");
  await t.pause(1500);
}

async function toMatch(t, page) {
  await tapUntil(t, page, at.survival, () => window.zentraState.scene !== "Menus", "the SURVIVAL button");
  await waitState(page, () => window.zentraState.scene === "Arena", "the arena loading");
  await t.pause(1500);
  await tapUntil(t, page, at.play, () => window.zentraState.inMatch, "the PLAY button");
  await t.pause(1000);
}

async function toControlsPage(t, page) {
  await t.tap(page, at.settings.x, at.settings.y, 120);
  await t.pause(1500);
  await t.tap(page, at.controls.x, at.controls.y, 120);
  await t.pause(1500);
}

// Lets the game run for a while and says how far the state moved; the view's turn is summed from
// looks a tenth of a second apart, so a fast turn past half a circle still counts the right way.
async function holdFor(t, page, ms) {
  const before = await state(page);
  let last = before, yaw = 0;
  for (const end = Date.now() + ms; Date.now() < end;) {
    await t.pause(100);
    const now = await state(page);
    yaw += turn(last.yaw, now.yaw);
    last = now;
  }
  return { before, after: last, shots: last.shotsFired - before.shotsFired, yaw };
}

const turn = (from, to) => ((to - from + 540) % 360) - 180;
const point = (p, id, dx = 0, dy = 0) => ({ x: p.x + dx, y: p.y + dy, id });

// A fake pad in the browser's gamepad list, there before the game starts: SDL reads the list each frame
// and counts a change only when the pad's timestamp moves.
function installFakeGamepad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: "Zentra test pad", index: 0, connected: true, mapping: "standard", timestamp: 1, axes: [0, 0, 0, 0], buttons };
  navigator.getGamepads = () => [pad];
  window.zentraTestPad = {
    set(axes, pressed) {
      pad.axes = axes.slice();
      pad.buttons = buttons.map((_, i) => ({ pressed: pressed.includes(i), touched: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 }));
      pad.timestamp += 1;
    },
  };
}

module.exports = [
  {
    name: "input-three-fingers-stick-look-and-fire",
    async run(t) {
      const page = await t.newPage();
      await toMenus(t, page);
      await toMatch(t, page);
      await t.shot(page, "match");

      // The stick pushed forward, a drag to the right in the look area, the fire button held: all at once.
      // (The player holds its spot in this game; the stick shows in the picture, pushed up.)
      const s0 = await state(page);
      const S = 1, L = 2, F = 3;
      await t.touch(page, "touchStart", [point(touchAt.stick, S)]);
      await t.touch(page, "touchStart", [point(touchAt.stick, S), point(touchAt.look, L)]);
      await t.touch(page, "touchStart", [point(touchAt.stick, S), point(touchAt.look, L), point(touchAt.fire, F)]);
      for (let i = 1; i <= 12; i++) {
        await t.touch(page, "touchMove", [point(touchAt.stick, S, 0, -Math.min(60, i * 10)), point(touchAt.look, L, i * 8, 0),
          point(touchAt.fire, F)]);
        await t.pause(120);
      }
      await t.pause(1500);
      await t.shot(page, "three-fingers-held");
      const s1 = await state(page);
      await t.touch(page, "touchEnd", []);
      const yaw = turn(s0.yaw, s1.yaw);
      t.note(`with three fingers down: ${s1.shotsFired - s0.shotsFired} shots, view turned ${yaw.toFixed(1)} deg`);
      t.check(s1.inMatch, "the match ended under three fingers");
      t.check(s1.shotsFired > s0.shotsFired, "the held fire button fired no shot while the stick and look were held too");
      t.check(yaw > 3, `a drag to the right in the look area turned the view by ${yaw.toFixed(1)} deg, not to the right`);

      // All lifted: nothing stays held.
      await t.pause(600);
      const still = await holdFor(t, page, 1500);
      t.check(still.shots === 0, `${still.shots} shots after every finger lifted`);

      // Fire held while the page is hidden and shown again: the finger the page lost no longer fires,
      // though the screen never said it lifted.
      await t.touch(page, "touchStart", [point(touchAt.fire, F)]);
      await t.pause(800);
      const firing = await holdFor(t, page, 800);
      t.check(firing.shots > 0, "holding the fire button alone fired nothing");
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
      await setHidden(true);
      await t.pause(500);
      await setHidden(false);
      await t.pause(800);
      const afterHidden = await holdFor(t, page, 1500);
      await t.shot(page, "after-hidden");
      await t.touch(page, "touchEnd", []);
      t.check(afterHidden.shots === 0, `${afterHidden.shots} shots from a finger held across the page being hidden`);
    },
  },
  {
    name: "input-layout-editor-by-touch",
    async run(t) {
      const page = await t.newPage();
      await toMenus(t, page);
      await toControlsPage(t, page);
      await t.tap(page, at.touchLayout.x, at.touchLayout.y, 120);
      await t.pause(1500);
      await t.shot(page, "editor");
      // FIRE dragged from its corner to the left of the middle.
      const to = { x: 480, y: 250 };
      await t.touch(page, "touchStart", [point(touchAt.fire, 1)]);
      for (let i = 1; i <= 10; i++) {
        await t.touch(page, "touchMove", [{ id: 1, x: touchAt.fire.x + (to.x - touchAt.fire.x) * i / 10, y: touchAt.fire.y + (to.y - touchAt.fire.y) * i / 10 }]);
        await t.pause(100);
      }
      await t.pause(300);
      await t.touch(page, "touchEnd", []);
      await t.pause(800);
      await t.shot(page, "fire-moved");
      await t.tap(page, at.editorDone.x, at.editorDone.y, 120);
      await t.pause(1200);
      await t.tap(page, at.back.x, at.back.y, 120);
      await t.pause(1200);
      await t.tap(page, at.back.x, at.back.y, 120);
      await t.pause(1200);
      // A match puts FIRE where it was dropped: a finger there fires, its old place only turns the view.
      await toMatch(t, page);
      const placed = await t.where(page, "FIRE");
      await t.touch(page, "touchStart", [point(to, 1)]);
      await t.pause(500);
      const atNew = await holdFor(t, page, 1200);
      await t.shot(page, "match-fire-at-new-place");
      await t.touch(page, "touchEnd", []);
      await t.pause(500);
      await t.touch(page, "touchStart", [point(touchAt.fire, 1)]);
      await t.pause(500);
      const atOld = await holdFor(t, page, 1200);
      await t.touch(page, "touchEnd", []);
      t.note(`shots with a finger on FIRE's new place: ${atNew.shots}, on its old place: ${atOld.shots}`);
      t.check(atNew.shots > 0, "a finger where FIRE was dropped fires nothing in the match");
      t.check(atOld.shots === 0, "FIRE still fires from its old place");
      // The layout is kept with the profile: after a reload the next match has FIRE at the same place.
      await page.reload();
      await t.waitStarted(page);
      await t.toMainMenu(page);
      await t.toSurvivalMatch(page);
      const reloaded = await t.waitFor(page, "FIRE");
      const moved = Math.hypot(reloaded.x - placed.x, reloaded.y - placed.y);
      t.note(`FIRE after the reload: ${moved.toFixed(1)} CSS px from where the editor put it`);
      t.check(moved < 2, `after a reload FIRE is ${moved.toFixed(0)} CSS px away from where it was dropped`);
    },
  },
  {
    name: "input-gamepad-from-the-browser",
    async run(t) {
      // The pad must be in the list before the game looks: the page loads again with it in place.
      const game = await t.newPage();
      await game.evaluateOnNewDocument(installFakeGamepad);
      await t.goto(game);
      await toMenus(t, game);
      const menus = await state(game);
      t.check(menus.gamepads === 1, `the page counts ${menus.gamepads} gamepads`);
      t.check(t.gameLog.some((l) => /Game controller connected/.test(l)), "the game never said a controller connected");
      await toMatch(t, game);
      // The right stick full right turns the view; the right trigger (button 7 in the standard mapping) fires.
      // A real stick never rests at exactly 0 and SDL takes an axis's first reading as its rest position,
      // so the thumb lands first, then pushes.
      await game.evaluate(() => window.zentraTestPad.set([0, 0, 0.05, 0], []));
      await t.pause(400);
      await game.evaluate(() => window.zentraTestPad.set([0, 0, 1, 0], [7]));
      await t.pause(300);
      const held = await holdFor(t, game, 1500);
      await t.shot(game, "pad-turning-and-firing");
      await game.evaluate(() => window.zentraTestPad.set([0, 0, 0, 0], []));
      await t.pause(1200);  // the look eases out over a few frames
      const released = await holdFor(t, game, 1000);
      t.note(`right stick and trigger held 1.5 s: view turned ${held.yaw.toFixed(1)} deg, ${held.shots} shots`);
      t.check(held.yaw > 5, `the right stick turned the view by ${held.yaw.toFixed(1)} deg to the right`);
      t.check(held.shots > 0, "the right trigger fired nothing");
      t.check(released.shots === 0 && Math.abs(released.yaw) < 2,
        `the pad let go, yet the view turned ${released.yaw.toFixed(1)} deg and the gun fired ${released.shots} shots`);
    },
  },
  {
    name: "input-gyro-from-device-orientation",
    async run(t) {
      const page = await t.newPage();
      await toMenus(t, page);
      await toControlsPage(t, page);
      await t.tap(page, at.gyroWhileAiming.x, at.gyroWhileAiming.y, 120);
      // Where the browser asks the player for the sensor, the next tap asks; headless chromium has no
      // sensor, so the page gives up on it after a quiet while and the page says so.
      const asks = await page.evaluate(() => typeof DeviceOrientationEvent.requestPermission === "function");
      await t.pause(600);
      await t.tap(page, at.controlsHeading.x, at.controlsHeading.y, 120);
      await t.pause(4500);
      t.note(`the browser ${asks ? "asks for" : "does not ask for"} the orientation sensor`);
      await t.shot(page, "controls-no-sensor");
      t.check(t.gameLog.some((l) => /no usable orientation sensor/.test(l)), "the page never said there is no sensor");
      await t.tap(page, at.back.x, at.back.y, 120);
      await t.pause(1200);
      await t.tap(page, at.back.x, at.back.y, 120);
      await t.pause(1200);
      await toMatch(t, page);

      // AIM held, the phone (landscape, right edge up) turned about the screen's up axis, then tipped back.
      const orient = (alpha, beta, gamma) => page.evaluate((a, b, g) =>
        window.dispatchEvent(new DeviceOrientationEvent("deviceorientation", { alpha: a, beta: b, gamma: g })), alpha, beta, gamma);
      await t.touch(page, "touchStart", [point(touchAt.aim, 1)]);
      await orient(0, 0, 0);
      await t.pause(600);
      const s0 = await state(page);
      for (let beta = 2; beta <= 20; beta += 2) {
        await orient(0, beta, 0);
        await t.pause(120);
      }
      await t.pause(400);
      const s1 = await state(page);
      for (let gamma = 2; gamma <= 10; gamma += 2) {
        await orient(0, 20, gamma);
        await t.pause(120);
      }
      await t.pause(400);
      const s2 = await state(page);
      await t.shot(page, "gyro-turned");
      await t.touch(page, "touchEnd", []);
      const yaw = turn(s0.yaw, s1.yaw);
      t.note(`beta 0 -> 20: yaw ${yaw.toFixed(1)} deg, pitch ${(s1.pitch - s0.pitch).toFixed(1)}; ` +
             `gamma 0 -> 10: pitch ${(s2.pitch - s1.pitch).toFixed(1)} deg`);
      // Turning about the screen's up axis with the right edge up swings the view to the left.
      t.check(yaw < -5, `20 deg about the screen's up axis turned the view by ${yaw.toFixed(1)} deg`);
      t.check(Math.abs(s1.pitch - s0.pitch) < 2, "a turn about the up axis tipped the view");
      t.check(s2.pitch - s1.pitch < -3, `rolling the top of the screen away moved the pitch by ${(s2.pitch - s1.pitch).toFixed(1)} deg`);
      t.check(Math.abs(turn(s1.yaw, s2.yaw)) < 2, "a roll about the screen's right axis turned the view sideways");
    },
  },
  {
    name: "input-mouse-pointer-lock",
    async run(t) {
      t.mouse = true;
      const page = await t.newPage({}, { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: false, hasTouch: false });
      await t.waitStarted(page);
      await waitState(page, () => window.zentraState && window.zentraState.scene === "Splash", "the splash");
      await t.pause(1000);
      await tapUntil(t, page, at.consent, () => window.zentraState.scene === "Menus", "leaving the consent screen by mouse");
      await t.pause(1500);
      await toMatch(t, page);
      // A click in the match hands the mouse to the game (where PLAY was, so the view does not jump).
      const base = at.play;
      await page.mouse.click(base.x, base.y);
      await page.waitForFunction(() => document.pointerLockElement === document.getElementById("canvas"), { timeout: 5000 })
        .catch(() => {});
      const locked = await page.evaluate(() => document.pointerLockElement === document.getElementById("canvas"));
      t.check(locked, "a click in the match did not lock the pointer to the canvas");
      await t.pause(800);
      const swing = async () => {
        const before = await state(page);
        for (let i = 1; i <= 10; i++) {
          await page.mouse.move(base.x + i * 15, base.y);
          await t.pause(100);
        }
        await t.pause(500);
        const after = await state(page);
        await page.mouse.move(base.x, base.y);
        await t.pause(800);
        return turn(before.yaw, after.yaw);
      };
      const yaw = await swing();
      t.note(`pointer locked: ${locked}; 150 px of mouse to the right turned the view ${yaw.toFixed(1)} deg`);
      t.check(yaw > 3, `moving the locked mouse to the right turned the view by ${yaw.toFixed(1)} deg`);

      // The browser drops the lock on Esc without showing the key to the page: the game takes it as its
      // Esc, as on the desktop: the cursor is the player's again, the view stays, and a click does not
      // take the pointer back. After Esc once more the next click gives the match the mouse again.
      await page.evaluate(() => document.exitPointerLock());
      await t.pause(1000);
      await page.mouse.click(base.x, base.y, { delay: 100 });
      await t.pause(1000);
      const relocked = await page.evaluate(() => document.pointerLockElement !== null);
      const freeYaw = await swing();
      await t.shot(page, "after-lock-dropped");
      t.check(!relocked, "a click took the pointer back after the browser dropped the lock");
      t.check(Math.abs(freeYaw) < 1, `with the lock dropped the mouse still turned the view (${freeYaw.toFixed(1)} deg)`);
      await page.keyboard.press("Escape", { delay: 100 });
      await t.pause(800);
      await page.mouse.click(base.x, base.y, { delay: 100 });
      const back = await page.waitForFunction(() => document.pointerLockElement === document.getElementById("canvas"),
        { timeout: 5000 }).then(() => true, () => false);
      t.check(back, "after Esc a click did not give the pointer back to the match");
      const againYaw = await swing();
      t.note(`lock dropped: ${freeYaw.toFixed(1)} deg from the same swing; after Esc: ${againYaw.toFixed(1)} deg`);
      t.check(againYaw > 3, "the view did not follow the mouse after Esc took the lock again");
    },
  },
];
