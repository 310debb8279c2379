// The page's side of the game's input in a browser: the device's orientation for gyro aim.
// SDL has no sensors in a browser, so the page listens to deviceorientation itself and writes the latest
// reading into a few numbers the game gave it (engine/input/sdl_input.cpp reads them once a frame). It
// listens only while the player has gyro aim on; where the browser wants the player's consent first
// (Safari on iPhones and iPads), it asks on the next tap, as such a request must come from a gesture.
"use strict";
Module.zentraMotion = (() => {
  // The shared numbers, as doubles: what is known of the sensor, a reading count, the reading
  // (alpha, beta, gamma in degrees), the screen's angle, and whether a tap must grant the sensor first.
  const STATE = 0, COUNT = 1, ALPHA = 2, BETA = 3, GAMMA = 4, SCREEN = 5, WAITING = 6;
  const UNKNOWN = 0, PRESENT = 1, ABSENT = 2;
  let at = 0;           // the numbers' index in HEAPF64, 0 while off
  let listening = false;
  let silentTimer = 0;
  let count = 0;

  const put = (i, v) => { if (at) HEAPF64[at + i] = v; };
  const absent = (why) => {
    if (at && HEAPF64[at + STATE] !== PRESENT) {
      put(STATE, ABSENT);
      console.log("[input] no usable orientation sensor: " + why);
    }
  };
  const screenAngle = () => {
    const o = window.screen && window.screen.orientation;
    const a = o && typeof o.angle === "number" ? o.angle : Number(window.orientation) || 0;
    return ((a % 360) + 360) % 360;
  };

  function onOrientation(event) {
    if (!at) return;
    // A browser without the sensor still sends one event, with nothing in it.
    if (typeof event.beta !== "number" || typeof event.gamma !== "number" ||
        !isFinite(event.beta) || !isFinite(event.gamma)) {
      absent("the browser reports no orientation");
      return;
    }
    clearTimeout(silentTimer);
    put(STATE, PRESENT);
    put(ALPHA, typeof event.alpha === "number" && isFinite(event.alpha) ? event.alpha : 0);
    put(BETA, event.beta);
    put(GAMMA, event.gamma);
    put(SCREEN, screenAngle());
    put(COUNT, ++count);
  }

  function listen() {
    if (listening || !at) return;
    listening = true;
    window.addEventListener("deviceorientation", onOrientation);
    // A browser that has no sensor may also stay quiet.
    clearTimeout(silentTimer);
    silentTimer = setTimeout(() => absent("no reading came"), 3000);
  }

  function stop() {
    window.removeEventListener("deviceorientation", onOrientation);
    document.removeEventListener("touchend", askOnTap, true);
    document.removeEventListener("click", askOnTap, true);
    clearTimeout(silentTimer);
    listening = false;
  }

  function askOnTap() {
    document.removeEventListener("touchend", askOnTap, true);
    document.removeEventListener("click", askOnTap, true);
    if (!at) return;
    put(WAITING, 0);
    DeviceOrientationEvent.requestPermission().then(
      (answer) => { if (answer === "granted") listen(); else absent("the player did not allow it"); },
      (error) => absent(String(error)));
  }

  return {
    // Switches listening on (with the index of the game's numbers in HEAPF64) or off (0).
    enable(index) {
      stop();
      at = index;
      if (!at) return;
      put(STATE, UNKNOWN);
      put(WAITING, 0);
      if (typeof DeviceOrientationEvent === "undefined") {
        absent("this browser has no orientation events");
      } else if (typeof DeviceOrientationEvent.requestPermission === "function") {
        put(WAITING, 1);
        document.addEventListener("touchend", askOnTap, true);
        document.addEventListener("click", askOnTap, true);
      } else {
        listen();
      }
    },
  };
})();
