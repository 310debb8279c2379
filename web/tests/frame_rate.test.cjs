// A match keeps up on a slow GPU (SwiftShader here): the canvas is an opaque picture without a depth buffer
// of its own, and when frames come slower than the game wants, it draws the 3D picture with less (lower
// quality levels, then a lower resolution) while the HUD stays at the screen's resolution.
"use strict";
module.exports = [{
  name: "match-keeps-up-with-the-frame-rate",
  async run(t) {
    const logFrom = t.gameLog.length;
    // The survival map's briefing, then PLAY: a match at the pace a player sees it.
    const page = await t.newPage({ scene: "Arena" });
    await t.waitStarted(page);
    await t.pause(2000);
    await t.tap(page, 0.69, 0.8);
    const attributes = await page.evaluate(() => {
      const a = Module.ctx.getContextAttributes();
      return { alpha: a.alpha, depth: a.depth, antialias: a.antialias, preserve: a.preserveDrawingBuffer,
               power: a.powerPreference };
    });
    t.check(!attributes.alpha && !attributes.depth && !attributes.antialias && !attributes.preserve,
            "the canvas asks for more than an opaque picture: " + JSON.stringify(attributes));
    t.check(attributes.power === "high-performance", "the canvas does not ask for the fast GPU: " + attributes.power);

    await t.pause(12000);  // into the match, and time for the game to settle on what it draws
    const fps = await t.framesPerSecond(page, 4);
    await t.shot(page, "match-keeping-up");
    const steps = t.gameLog.slice(logFrom).filter((l) => /keeping up with/.test(l));
    t.note(`animation frames per second in the match: ${fps.toFixed(1)}; ` +
           (steps.length ? `the game last said: ${steps[steps.length - 1].replace(/^.*render: /, "")}` : "no step down"));
    // On a machine shared with other work the rate itself is not a fair check; reacting to it is.
    t.check(fps >= 30 || steps.length > 0, `the match runs at ${fps.toFixed(1)} fps and the game did not react`);
    t.check(steps.every((l) => !/level -/.test(l)), "the game stepped under the lowest quality level");
  },
}];
