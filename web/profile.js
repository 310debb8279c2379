// The profile in the browser. The game keeps its profile, one SQLite file, in /profile, a folder in the
// page's memory that lives on in the browser's IndexedDB:
// - before the game starts, the tab asks for the profile's Web Lock (only one tab may write the profile)
//   and loads the folder from IndexedDB, so the first frame already shows the stored cash and settings;
// - after every committed change the game asks for the folder to be saved; one save runs at a time and a
//   burst of changes meanwhile is folded into one more save; the page saves once more when it is hidden;
// - without IndexedDB (private browsing, storage blocked or full) the game plays on from memory, and the
//   page says that progress will not be kept; a second tab plays without touching the stored profile.
// The game reaches this through Module.zentraProfile (engine/prefs/*_web.cpp, app/profile_commands.cpp).
(() => {
  "use strict";
  const folder = "/profile";
  const lockName = "zentra-profile";
  // A stored profile loads in milliseconds; a browser that never answers must not keep the game from starting.
  const loadTimeoutMs = 10000;
  // How long a new page waits for the profile's lock before it takes another tab for its owner.
  const lockWaitMs = 2000;
  // Far above any profile (a few kilobytes): a larger upload is not read into memory at all.
  const uploadLimit = 8 * 1024 * 1024;

  const state = {
    owner: true,         // this tab holds the profile's lock (or the browser has no locks to ask)
    storage: "loading",  // "indexeddb" once loaded from it, "memory" when the browser keeps nothing
    saves: 0,            // saves that reached IndexedDB
    failures: 0,         // saves that failed
    lastError: "",
    inFlight: false,
    queued: false,
    scheduled: false,
  };
  let lastFailed = false;
  let idleWaiters = [];

  function log(text) { console.log("[profile] " + text); }
  function warn(text) { console.warn("[profile] " + text); }

  // A line over the game for what the player must know; it fades and never takes a touch.
  function notice(text) {
    const show = () => {
      const bar = document.createElement("div");
      bar.id = "profile-notice";
      bar.textContent = text;
      bar.style.cssText = "position:fixed;left:50%;top:12px;transform:translateX(-50%);max-width:80vw;" +
        "padding:.6em 1em;border-radius:8px;background:rgba(20,26,34,.92);color:#f4c542;font:600 14px/1.35 " +
        "system-ui,sans-serif;text-align:center;pointer-events:none;z-index:10;transition:opacity 1s";
      document.body.appendChild(bar);
      setTimeout(() => { bar.style.opacity = "0"; }, 12000);
      setTimeout(() => bar.remove(), 13500);
    };
    if (document.body) show(); else window.addEventListener("DOMContentLoaded", show);
  }

  function errorText(error) {
    if (!error) return "unknown error";
    if (typeof error === "string") return error;
    return (error.name ? error.name + ": " : "") + (error.message || String(error));
  }

  // Resolves once the lock question is answered. The lock is held until the tab goes away.
  function takeLock() {
    if (!navigator.locks || !navigator.locks.request) {
      warn("this browser offers no Web Locks here (they need https or localhost); two tabs could overwrite each other's progress");
      return Promise.resolve();
    }
    // A reload asks while the page it replaces may still be letting go of the lock: a short wait tells
    // that apart from another tab that plays on.
    const giveUp = typeof AbortController === "function" ? new AbortController() : null;
    const timer = giveUp ? setTimeout(() => giveUp.abort(), lockWaitMs) : 0;
    return new Promise((answered) => {
      navigator.locks.request(lockName, giveUp ? { signal: giveUp.signal } : { ifAvailable: true }, (lock) => {
        clearTimeout(timer);
        state.owner = !!lock;
        answered();
        return lock ? new Promise(() => {}) : undefined;
      }).catch((error) => {
        clearTimeout(timer);
        if (error && error.name === "AbortError") {
          state.owner = false;
        } else {
          warn("cannot ask for the profile's lock (" + errorText(error) + "); playing as its owner");
        }
        answered();
      });
    });
  }

  function indexedDbOffered() {
    try { return typeof indexedDB !== "undefined" && !!indexedDB; } catch (e) { return false; }
  }

  // Loads the folder from IndexedDB; false when the browser keeps no data for the page.
  function load() {
    FS.mkdir(folder);
    if (!indexedDbOffered()) {
      warn("this browser offers no IndexedDB; the profile lives in memory and is lost when the page closes");
      return Promise.resolve(false);
    }
    FS.mount(IDBFS, {}, folder);
    noteReads();
    // A load that answers after the game started must not write into the folder the game is using.
    let abandoned = false;
    for (const name of ["storeLocalEntry", "removeLocalEntry"]) {
      const original = IDBFS[name];
      IDBFS[name] = (path, ...rest) => {
        const callback = rest[rest.length - 1];
        if (abandoned && path.startsWith(folder)) return callback(new Error("the load was given up"));
        return original(path, ...rest);
      };
    }
    return new Promise((done) => {
      const timer = setTimeout(() => {
        abandoned = true;
        warn("IndexedDB did not answer within " + loadTimeoutMs / 1000 + " s; the profile lives in memory for this visit");
        done(false);
      }, loadTimeoutMs);
      try {
        FS.syncfs(true, (error) => {
          if (abandoned) return;
          clearTimeout(timer);
          if (error) {
            warn("cannot load the profile from IndexedDB (" + errorText(error) + "); it lives in memory for this visit");
            done(false);
          } else {
            done(true);
          }
        });
      } catch (error) {
        clearTimeout(timer);
        warn("cannot load the profile from IndexedDB (" + errorText(error) + "); it lives in memory for this visit");
        done(false);
      }
    });
  }

  // Saves only from the tab that owns the profile, and only onto storage it loaded from: a folder that
  // could not be loaded holds a fresh profile, and saving it would replace the player's stored one.
  function lasts() { return state.owner && state.storage === "indexeddb"; }

  function settle() {
    if (state.inFlight || state.queued || state.scheduled) return;
    const waiters = idleWaiters;
    idleWaiters = [];
    for (const w of waiters) w(!lastFailed);
  }

  // A save copies a file only when its time stamp differs from the stored one, and time stamps count
  // milliseconds: a write in the very millisecond a save read the file would keep the stamp the save
  // stored, and the next save would skip the file. Such a file gets a later stamp before the next save.
  const readAt = {};
  function noteReads() {
    const loadLocalEntry = IDBFS.loadLocalEntry;
    IDBFS.loadLocalEntry = (path, callback) => loadLocalEntry(path, (error, entry) => {
      if (!error && entry && entry.contents) readAt[path] = Date.now();
      callback(error, entry);
    });
  }

  function restampWrittenWhileRead() {
    for (const path of Object.keys(readAt)) {
      try {
        if (FS.stat(path).mtime.getTime() !== readAt[path]) continue;
        const stamp = Math.max(Date.now(), readAt[path] + 1);
        FS.utime(path, stamp, stamp);
      } catch (e) {
        delete readAt[path];  // gone since: the save removes it from storage as well
      }
    }
  }

  function save() {
    if (!lasts()) return;
    if (state.inFlight) {
      state.queued = true;
      return;
    }
    state.inFlight = true;
    restampWrittenWhileRead();
    FS.syncfs(false, (error) => {
      state.inFlight = false;
      if (error) {
        state.failures++;
        state.lastError = errorText(error);
        lastFailed = true;
        warn("saving the profile to IndexedDB failed (" + state.lastError + "); it is tried again at the next change");
      } else {
        state.saves++;
        if (lastFailed) log("the profile is saved to IndexedDB again");
        lastFailed = false;
      }
      if (state.queued) {
        state.queued = false;
        save();
      }
      settle();
    });
  }

  // Asked by the game as a commit begins: the save starts once the game's frame is over, so it takes
  // the committed file, and all commits of one frame go into one save.
  function changed() {
    if (!lasts() || state.scheduled) return;
    state.scheduled = true;
    setTimeout(() => {
      state.scheduled = false;
      save();
    }, 0);
  }

  // Resolves (true when the last save worked) once nothing is waiting to be saved.
  function whenSaved() {
    return new Promise((resolve) => {
      idleWaiters.push(resolve);
      settle();
    });
  }

  function lastingSave() { if (lasts()) save(); }
  window.addEventListener("pagehide", lastingSave);
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") lastingSave(); });

  Module.zentraProfile = {
    state,
    whenSaved,
    changed,
    lasts,
    ownsProfile: () => state.owner,
    // What the game's notice says: 0 nothing; 1 nothing lasts beyond the page; 2 the last save failed.
    problemCode: () => (!state.owner ? 0 : state.storage !== "indexeddb" ? 1 : lastFailed ? 2 : 0),

    // Hands the player the file at path (in the page's memory) as a download named name.
    offerDownload(path, name) {
      let bytes;
      try {
        bytes = FS.readFile(path);
        FS.unlink(path);
      } catch (error) {
        warn("cannot read the export " + path + " (" + errorText(error) + ")");
        return;
      }
      const url = URL.createObjectURL(new Blob([bytes], { type: "application/vnd.sqlite3" }));
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      link.style.display = "none";
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },

    // Opens the browser's file picker; the chosen file goes to path and the game is told. A cancelled
    // picker tells nothing.
    pickUpload(path) {
      const input = document.createElement("input");
      input.type = "file";
      input.accept = ".db,.sqlite,application/vnd.sqlite3,application/x-sqlite3,application/octet-stream";
      input.style.display = "none";
      input.addEventListener("change", () => {
        const file = input.files && input.files[0];
        input.remove();
        if (!file) return;
        if (file.size > uploadLimit) {
          warn("the chosen file " + JSON.stringify(file.name) + " holds " + file.size + " bytes, far more than any profile");
          Module._zentra_profile_uploaded(2);
          return;
        }
        file.arrayBuffer().then((buffer) => {
          FS.writeFile(path, new Uint8Array(buffer));
          log("read the chosen file " + JSON.stringify(file.name) + " (" + buffer.byteLength + " bytes)");
          Module._zentra_profile_uploaded(0);
        }, (error) => {
          warn("cannot read the chosen file (" + errorText(error) + ")");
          Module._zentra_profile_uploaded(1);
        });
      });
      input.addEventListener("cancel", () => input.remove());
      document.body.appendChild(input);
      input.click();
    },

    // An accepted import waits in the folder: once it is saved, the page starts again and the game
    // applies it before it opens the profile.
    saveThenReload() {
      save();
      whenSaved().then((ok) => {
        if (!ok) {
          Module._zentra_profile_staged_not_saved();
          return;
        }
        log("the imported profile is saved; starting again on it");
        window.location.reload();
      });
    },
  };

  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(() => {
    addRunDependency("zentra-profile");
    takeLock()
      .then(load)
      .then((loaded) => {
        state.storage = loaded ? "indexeddb" : "memory";
        if (!state.owner) {
          warn("another tab owns the profile; this one plays on a copy and saves nothing");
          notice("Zentra is already open in another tab. Progress made here will not be kept: " +
                 "close the other tab and reload this one to play on your profile.");
        } else if (!loaded) {
          notice("This browser keeps no data for Zentra (private browsing, or storage is blocked or full): " +
                 "progress made now will be lost when the page closes.");
        } else {
          log("loaded the profile's folder from IndexedDB");
        }
      }, (error) => {
        state.storage = "memory";
        warn("the profile could not be prepared (" + errorText(error) + "); it lives in memory for this visit");
      })
      .finally(() => removeRunDependency("zentra-profile"));
  });
})();
