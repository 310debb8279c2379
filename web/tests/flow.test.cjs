// A player's first match on a phone, with real touch events where the game shows its buttons: the consent
// screen, the main menu, SURVIVAL and the objective's play button; then the stick and the fire button
// held at once (two fingers), the thumb on fire dragged to turn the view onto the opponents, until the match
// is over; the results paid; and after a reload of the page the cash is still there.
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

    // Both fingers stay. The thumb on fire steers as well (dragged, the fire button turns the view, as
    // shooters on phones do): toward the nearest opponent in sight, or round and back to level while
    // nobody is, lifting and landing again at the edge of the screen. Until the match is over: survival
    // ends with the player's death.
    let hit = null, over = null;
    const overBy = Date.now() + 300000;
    const clamp = (v, m) => Math.max(-m, Math.min(m, v));
    while (!over && Date.now() < overBy) {
      const target = await t.where(page, "opponent");
      const s0 = await t.state(page);
      const dx = target ? clamp(0.3 * (target.x - t.phone.width / 2), 30) : 8;
      const dy = target ? clamp(0.3 * (target.y - t.phone.height / 2), 15) : clamp(2 * s0.pitch, 15);
      held[1] = { x: held[1].x + dx, y: held[1].y + dy, id: 2 };
      if (held[1].x < t.phone.width * 0.55 || held[1].x > t.phone.width - 10 || held[1].y < 10 || held[1].y > t.phone.height - 10) {
        await t.fingers(page, [held[0]]);
        held[1] = { x: fire.x, y: fire.y, id: 2 };
      }
      await t.fingers(page, held);
      await t.pause(60);
      const s = await t.state(page);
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
