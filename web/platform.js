// The page's side of the game's device services, bundled ahead of the game's own script (--pre-js): sound
// that starts on the player's first tap, the page being out of sight (hidden, or a phone held upright),
// vibration, outside addresses in a new tab, and picture downloads through the browser's fetch. The game
// calls these from C++ (engine/platform); nothing here runs per frame except what the game asks.
Module.zentraPlatform = (() => {
  "use strict";
  // The events a browser counts as the player's own gesture: only inside them may a page start sound or
  // open a tab. (A finger going down is not one: the gesture is complete when it lifts.)
  const gestures = ["pointerup", "touchend", "mousedown", "keydown", "click"];

  // ---- sound ------------------------------------------------------------------------------------------
  // SDL makes the page's AudioContext when the game opens its sound device; a browser keeps it suspended
  // until a gesture. It is resumed from the gesture itself, and again after any later suspension (a phone
  // interrupts it for a call), but never while the page is out of sight.
  function audioContext() {
    const sdl = Module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext : null;
  }
  let suspendedForAway = false;
  function resumeAudio() {
    const ctx = audioContext();
    if (!ctx || away || ctx.state === "running" || ctx.state === "closed") return;
    ctx.resume().catch(() => {});  // refused: the next gesture tries again
  }

  // ---- out of sight -----------------------------------------------------------------------------------
  // The page is out of sight when it is hidden (another tab or app, the screen off) or when a phone is held
  // upright (the page covers the game with a card then). The game reads `awayCount` once a frame, so a stretch
  // out of sight counts even when it began and ended between two frames (a hidden page gets no frames).
  const portrait = window.matchMedia ? window.matchMedia("(orientation: portrait)") : null;
  let away = false;
  let awayCount = 0;
  function lookAtPage() {
    const now = document.visibilityState === "hidden" || !!(portrait && portrait.matches);
    if (now === away) return;
    away = now;
    const ctx = audioContext();
    if (away) {
      awayCount = (awayCount + 1) & 0x3fffffff;
      if (ctx && ctx.state === "running") {
        suspendedForAway = true;
        ctx.suspend().catch(() => {});
      }
    } else if (suspendedForAway) {
      suspendedForAway = false;
      // The page already had its gesture once, so a browser lets it go on without another.
      if (ctx && ctx.state !== "closed") ctx.resume().catch(() => {});
    }
  }
  document.addEventListener("visibilitychange", lookAtPage);
  if (portrait) {
    if (portrait.addEventListener) portrait.addEventListener("change", lookAtPage);
    else if (portrait.addListener) portrait.addListener(lookAtPage);
  }
  window.addEventListener("resize", lookAtPage);
  lookAtPage();

  // ---- outside addresses ------------------------------------------------------------------------------
  // A new tab, cut off from this one (noopener, no referrer), and only from a gesture: the game acts on a
  // tap in the next frame, which a browser still counts as part of the gesture. When it no longer does
  // (a link opened long after any tap), the address waits for the next tap and opens from inside it.
  const pendingGrace = 5000;
  let pending = null;
  function openNow(url) {
    try {
      window.open(url, "_blank", "noopener,noreferrer");
      return true;
    } catch (e) {
      console.warn("[warn] could not open " + url + ": " + e);
      return false;
    }
  }
  function openUrl(url) {
    const activation = navigator.userActivation;
    if (activation && !activation.isActive) {
      pending = { url, until: performance.now() + pendingGrace };
      console.log("[info] the address opens on the next tap: " + url);
      return 2;
    }
    pending = null;
    return openNow(url) ? 1 : 0;
  }

  function onGesture(event) {
    if (event.type === "pointerup" && event.pointerType === "mouse") return;  // its mousedown came first
    resumeAudio();
    if (pending) {
      // Plain fields, not a destructuring: the build's minifier drops that one.
      const url = pending.url, until = pending.until;
      pending = null;
      if (performance.now() <= until) openNow(url);
    }
  }
  for (const type of gestures) window.addEventListener(type, onGesture, { capture: true, passive: true });

  // ---- vibration --------------------------------------------------------------------------------------
  function vibrate(ms) {
    try {
      if (typeof navigator.vibrate === "function") navigator.vibrate(ms);
    } catch (e) {
      // A browser may refuse (no gesture yet, a frame without permission): no vibration, nothing else.
    }
  }

  // ---- picture downloads ------------------------------------------------------------------------------
  // One fetch per transfer, read as a stream so the byte limit stops it while it arrives, aborted at the
  // time limit. No cookies or stored passwords go with it and no referrer. A host on another origin must
  // allow this page to read its answer (CORS): a refusal looks like a failed connection to the page.
  // The game polls each transfer once a frame; failures come back as one of these codes.
  const failure = { tooLarge: 1, timedOut: 2, status: 3, redirectedAway: 4, network: 5, notStarted: 6 };
  const transfers = new Map();

  function httpStart(id, url, maxBytes, timeoutMs) {
    const t = { state: 0, status: 0, code: 0, body: null, controller: null, timer: 0, timedOut: false };
    transfers.set(id, t);
    const end = (state, code, body) => {
      if (t.state !== 0) return;
      clearTimeout(t.timer);
      t.state = state;
      t.code = code;
      t.body = body;
      if (state === 2 && t.controller) t.controller.abort();  // let go of the connection at once
    };
    let signal;
    try {
      t.controller = new AbortController();
      signal = t.controller.signal;
    } catch (e) {
      t.controller = null;  // a browser without AbortController: the time limit still ends the transfer
    }
    t.timer = setTimeout(() => {
      t.timedOut = true;
      end(2, failure.timedOut, null);
    }, Math.max(1, timeoutMs));
    let request;
    try {
      request = fetch(url, { method: "GET", signal, credentials: "omit", referrerPolicy: "no-referrer",
                             cache: "no-store", redirect: "follow", mode: "cors" });
    } catch (e) {
      end(2, failure.notStarted, null);
      return;
    }
    request.then(async (response) => {
      t.status = response.status;
      if (response.url && !/^https?:\/\//i.test(response.url)) return end(2, failure.redirectedAway, null);
      if (!response.ok) return end(2, failure.status, null);
      // A server that announces a larger body is refused before any of it is read.
      const announced = Number(response.headers.get("Content-Length"));
      if (announced > maxBytes) return end(2, failure.tooLarge, null);
      if (!response.body || !response.body.getReader) {
        const whole = new Uint8Array(await response.arrayBuffer());
        return whole.byteLength > maxBytes ? end(2, failure.tooLarge, null) : end(1, 0, whole);
      }
      const reader = response.body.getReader();
      const chunks = [];
      let length = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (t.state !== 0) {  // timed out or cancelled meanwhile
          reader.cancel().catch(() => {});
          return;
        }
        if (done) break;
        length += value.byteLength;
        if (length > maxBytes) {
          reader.cancel().catch(() => {});
          return end(2, failure.tooLarge, null);
        }
        chunks.push(value);
      }
      const body = new Uint8Array(length);
      let at = 0;
      for (const chunk of chunks) {
        body.set(chunk, at);
        at += chunk.byteLength;
      }
      end(1, 0, body);
    }).catch(() => {
      end(2, t.timedOut ? failure.timedOut : failure.network, null);
    });
  }

  // 0 while under way, 1 done with a body, 2 failed; a transfer the page does not know counts as failed.
  function httpState(id) {
    const t = transfers.get(id);
    return t ? t.state : 2;
  }
  function httpInfo(id) {
    const t = transfers.get(id);
    return t ? { status: t.status, code: t.code, length: t.body ? t.body.byteLength : 0 }
             : { status: 0, code: failure.notStarted, length: 0 };
  }
  // Hands the body over once and forgets the transfer.
  function httpTake(id) {
    const t = transfers.get(id);
    transfers.delete(id);
    return t ? t.body : null;
  }
  function httpDrop(id) {
    const t = transfers.get(id);
    if (!t) return;
    transfers.delete(id);
    clearTimeout(t.timer);
    if (t.state === 0) {
      t.state = 2;
      if (t.controller) t.controller.abort();
    }
  }

  return {
    awayState: () => (awayCount << 1) | (away ? 1 : 0),
    openUrl,
    vibrate,
    resumeAudio,
    http: { start: httpStart, state: httpState, info: httpInfo, take: httpTake, drop: httpDrop, failure },
  };
})();
