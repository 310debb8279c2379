// A player's first match on a phone, with real touch events where the game shows its buttons: the consent
// screen, the main menu, SURVIVAL and the objective's play button; then the stick and the fire button
// held at once (two fingers), then a third on the look area turning the view onto the opponents, fire down
// while one is under the crosshair, until the match is over; the results paid; and after a reload of the
// page the cash is still there.
"use strict";

module.exports = [{
  name: "touch-play-survival-and-keep-cash",
  async run(t) {
    const page = await t.newPage();
    await t.waitStarted(page);
    await t.shot(page, "consent");

    // The consent card, then (on a profile without a name) the name dialog, then the main menu.
    await t.toMainMenu(page);
    await t.pause(500);
    const inMenus = await t.state(page);
    await t.shot(page, "main-menu");
    const cashBefore = inMenus.cash;

    const playing = await t.toSurvivalMatch(page, true);
    t.note(`playing on ${playing.scene}, health ${playing.health}, cash ${cashBefore}`);

    // Two fingers at once: the stick pushed forward and a little right, and the fire button.
    const stick = await t.waitFor(page, "stick");
    const fire = await t.waitFor(page, "FIRE");
    const held = [{ x: stick.x, y: stick.y, id: 1 }];
    await t.fingers(page, held);
    for (let i = 1; i <= 5; i++) {
      held[0] = { x: stick.x + 4 * i, y: stick.y - 9 * i, id: 1 };
      await t.fingers(page, held);
      await t.pause(30);
    }
    held.push({ x: fire.x, y: fire.y, id: 2 });
    await t.fingers(page, held);
    await t.pause(1500);
    await t.shot(page, "stick-and-fire-held");
    const firing = await t.waitForState(page, (s) => s.shotsFired > 0, "the player's gun did not fire", 15000);
    t.note(`after the stick and fire were held: ${firing.shotsFired} shots, health ${firing.health}`);

    // The stick stays pushed. A thumb on the look area (the right half, clear of the buttons and the
    // banner) turns the view toward the nearest opponent in front, or round and back to level while there
    // is none, landing again where it started when it has gone far; the thumb on FIRE is down only while
    // the opponent is near the crosshair, as a player saves the magazine. Until the match is over:
    // survival ends with the player's death.
    const lookFrom = { x: 560, y: 150 };
    let look = { ...lookFrom, id: 3 };
    const fingersNow = (firing) => [held[0], look, ...(firing ? [{ x: fire.x, y: fire.y, id: 2 }] : [])];
    await t.fingers(page, fingersNow(false));
    let hit = null, over = null;
    const overBy = Date.now() + 300000;
    const clamp = (v, m) => Math.max(-m, Math.min(m, v));
    while (!over && Date.now() < overBy) {
      const target = await t.where(page, "opponent");
      const s0 = await t.state(page);
      const off = target ? { x: target.x - t.phone.width / 2, y: target.y - t.phone.height / 2 } : null;
      const dx = off ? clamp(0.3 * off.x, 30) : 8;
      const dy = off ? clamp(0.3 * off.y, 15) : clamp(2 * s0.pitch, 15);
      const aligned = off && Math.abs(off.x) < 0.05 * t.phone.width && Math.abs(off.y) < 0.12 * t.phone.height;
      look = { x: look.x + dx, y: look.y + dy, id: 3 };
      if (Math.hypot(look.x - lookFrom.x, look.y - lookFrom.y) > 120) {
        await t.fingers(page, fingersNow(aligned).filter((f) => f.id !== 3));
        look = { ...lookFrom, id: 3 };
      }
      await t.fingers(page, fingersNow(aligned));
      // The game sees the move before the next look: on a slow machine a frame takes long, and moves
      // sent faster than frames come would pile up into one turn far past the opponent.
      const s = await t.nextFrames(page, s0.frame, 2);
      if (!hit && s.hits > 0) {
        hit = s;
        await t.shot(page, "opponent-hit");
      }
      if (!s.inMatch && (await t.where(page, "HudResultsMenuButton"))) over = await t.state(page);
    }
    await t.fingers(page, []);
    t.check(hit, "no shot of the player's hit an opponent");
    if (hit) t.note(`first hit after ${hit.shotsFired} shots`);
    if (!over) throw new Error("the survival match did not end within five minutes");
    await t.pause(800);
    await t.shot(page, "results");
    t.note(`match over: ${over.kills} kills, ${over.hits} hits, ${over.shotsFired} shots; cash ${cashBefore} -> ${over.cash}`);
    t.check(over.cash > cashBefore, `the match paid nothing (cash ${cashBefore} before, ${over.cash} after)`);

    // Out of the results (past the rating and info dialogs when they ask) to the menus.
    const backBy = Date.now() + 60000;
    while (!(await t.where(page, "Survival"))) {
      if (Date.now() > backBy) throw new Error("the results screen could not be left for the menus");
      for (const button of ["HudRateLaterButton", "HudInfoOkButton", "AdScreen/Close", "HudResultsMenuButton"]) {
        if (await t.where(page, button)) {
          await t.tapOn(page, button);
          await t.pause(700);
          break;
        }
      }
      await t.pause(200);
    }
    await t.pause(500);
    const paid = await t.state(page);
    await t.shot(page, "back-in-menus");

    // A reload: the profile the page kept has the cash the match paid.
    await t.pause(1000);
    await page.reload();
    await t.waitStarted(page);
    await t.waitForState(page, (s) => s.scene !== undefined, "no state after the reload");
    await t.pause(1000);
    const reloaded = await t.state(page);
    await t.shot(page, "after-reload");
    const kept = reloaded.cash === paid.cash;
    const said = `after the reload the cash is ${reloaded.cash} (it was ${paid.cash}; ${cashBefore} before the match)`;
    t.note(said);
    t.check(kept, said);
  },
}];
