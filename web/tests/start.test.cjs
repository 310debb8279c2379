// The page starts the game as a phone sees it: the canvas at the phone's real pixel size, frames coming.
"use strict";
module.exports = [{
  name: "page-starts-at-phone-size",
  async run(t) {
    const page = await t.newPage();
    const ms = await t.waitStarted(page);
    t.note(`first frame ${ms} ms after the page was asked for`);
    await t.pause(1000);
    await t.shot(page, "consent");
    const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    const wantW = Math.round(t.phone.width * t.phone.deviceScaleFactor);
    const wantH = Math.round(t.phone.height * t.phone.deviceScaleFactor);
    t.check(Math.abs(w - wantW) <= 1 && Math.abs(h - wantH) <= 1, `the canvas is ${w}x${h}, not the phone's ${wantW}x${wantH}`);
    const fps = await t.framesPerSecond(page, 2);
    t.note(`animation frames per second on the consent screen: ${fps.toFixed(1)}`);
    t.check(fps >= 1, "no frames are coming");
  },
}];
