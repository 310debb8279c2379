// The profile in the browser: kept in IndexedDB across reloads, closed tabs and a browser restart; a
// damaged stored copy set aside; export as a download, import as an upload (garbage refused, a real
// profile taken); one tab owns the profile; a browser without storage plays on from memory.
// What the storage holds is read straight from IndexedDB and opened with Python's sqlite3, so the checks
// see what a reload will see, not what the page says about it.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");

// Where things are on the phone's screen, as fractions of the page (the menus scale with its height).
const at = {
  consentNo: [0.625, 0.79],
  settings: [0.881, 0.684],
  vividColour: [0.2404, 0.664],
  importButton: [0.468, 0.185],
  exportButton: [0.618, 0.185],
};

async function tapAt(t, page, where, settleMs = 1200) {
  await t.tap(page, where[0], where[1]);
  await t.pause(settleMs);
}

// Waits until the page has saved everything the game committed; true when the last save worked.
function saved(page) {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)).then(() => Module.zentraProfile.whenSaved()));
}

async function startGame(t, page) {
  await t.waitStarted(page);
  await t.pause(1500);
}

// Waits for the main menu to take taps: after the splash (and the consent on a fresh profile).
async function toMenus(t, page) {
  const ok = await page.waitForFunction(() => window.zentraState && window.zentraState.scene === "Menus", { timeout: 30000 })
    .then(() => true, () => false);
  if (!ok) throw new Error("the game did not reach the menus within 30 s");
  await t.pause(1500);
}

// Every file of the profile's folder as IndexedDB holds it: { path: base64 }.
function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("/profile");
    request.onerror = () => reject(String(request.error));
    request.onsuccess = () => {
      const db = request.result;
      const files = {};
      if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); resolve(files); return; }
      const cursor = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) { db.close(); resolve(files); return; }
        if (c.value && c.value.contents) {
          let text = "";
          // The game's writes come from the wasm heap, so a file's bytes may be stored as an Int8Array.
          const v = c.value.contents;
          const bytes = new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          files[c.key] = btoa(text);
        }
        c.continue();
      };
      cursor.onerror = () => reject(String(cursor.error));
    };
  }));
}

// Replaces the stored bytes of one file, as a damaged disk or a meddling extension would.
function overwriteStored(page, file, base64) {
  return page.evaluate((file, base64) => new Promise((resolve, reject) => {
    const request = indexedDB.open("/profile");
    request.onerror = () => reject(String(request.error));
    request.onsuccess = () => {
      const db = request.result;
      const tx = db.transaction("FILE_DATA", "readwrite");
      const store = tx.objectStore("FILE_DATA");
      store.get(file).onsuccess = (e) => {
        const entry = e.target.result;
        if (!entry) { reject("no stored " + file); return; }
        entry.contents = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        entry.timestamp = new Date();
        store.put(entry, file);
      };
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(String(tx.error));
    };
  }), file, base64);
}

// The key/value rows of a profile file (with its write-ahead log when given), or { error } when SQLite
// cannot read it as one.
function readProfile(dbBytes, walBytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zentra-profile-check-"));
  try {
    fs.writeFileSync(path.join(dir, "p.db"), dbBytes);
    if (walBytes) fs.writeFileSync(path.join(dir, "p.db-wal"), walBytes);
    const script = "import json, sqlite3, sys\n" +
      "try:\n" +
      "  db = sqlite3.connect(sys.argv[1])\n" +
      "  rows = db.execute('SELECT key, type, value FROM prefs').fetchall()\n" +
      "  print(json.dumps({k: v for k, t, v in rows}))\n" +
      "except Exception as e:\n" +
      "  print(json.dumps({'error': str(e)}))\n";
    return JSON.parse(execFileSync("python3", ["-c", script, path.join(dir, "p.db")]).toString());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function storedProfile(page) {
  const files = await storedFiles(page);
  const db = files["/profile/profile.db"];
  if (!db) return { error: "no stored profile" };
  const wal = files["/profile/profile.db-wal"];
  return readProfile(Buffer.from(db, "base64"), wal ? Buffer.from(wal, "base64") : null);
}

// Another browser on the same user data: what a player gets after quitting the browser and starting it again.
async function restartBrowser(t) {
  await t.browser.close();
  t.browser = await puppeteer.launch({
    executablePath: process.env.ZENTRA_CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    userDataDir: t.userDataDir,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
}

function saveProblemShown(page) {
  return page.evaluate(() => {
    const bar = document.getElementById("profile-notice");
    return bar ? bar.textContent : "";
  });
}

module.exports = [
  {
    name: "profile-survives-reload-closed-tab-and-restart",
    async run(t) {
      let page = await t.newPage();
      await startGame(t, page);
      t.check(await page.evaluate(() => Module.zentraProfile.state.storage) === "indexeddb", "the profile was not loaded from IndexedDB");
      await tapAt(t, page, at.consentNo);
      await toMenus(t, page);
      await tapAt(t, page, at.settings);
      await tapAt(t, page, at.vividColour);
      await t.shot(page, "vivid-colour-on");
      t.check(await saved(page), "the page's last save failed");
      let stored = await storedProfile(page);
      t.check(stored.AmbientColor === 3 && stored.IsGDPRSet === 3, `after the taps IndexedDB holds ${JSON.stringify(stored)}`);

      await page.reload();
      await startGame(t, page);
      // The consent was answered: no question, the splash gives way to the menus.
      await toMenus(t, page);
      await t.shot(page, "after-reload");
      await tapAt(t, page, at.settings);
      await t.shot(page, "settings-after-reload");

      await page.close();
      page = await t.newPage();
      await startGame(t, page);
      stored = await storedProfile(page);
      t.check(stored.AmbientColor === 3, `a new tab finds ${JSON.stringify(stored)}`);
      // A change made in this tab, then the whole browser quits.
      await toMenus(t, page);
      await tapAt(t, page, at.settings);
      await tapAt(t, page, at.vividColour);
      t.check(await saved(page), "the page's last save failed");
      await restartBrowser(t);
      page = await t.newPage();
      await startGame(t, page);
      await toMenus(t, page);
      await tapAt(t, page, at.settings);
      await t.shot(page, "settings-after-restart");
      stored = await storedProfile(page);
      t.check(stored.AmbientColor === 0 && stored.IsGDPRSet === 3,
              `after the browser restarted IndexedDB holds ${JSON.stringify(stored)}`);
      t.check(await page.evaluate(() => Module.zentraProfile.state.failures) === 0, "a save failed");
    },
  },
  {
    name: "damaged-stored-profile-is-set-aside",
    async run(t) {
      let page = await t.newPage();
      await startGame(t, page);
      await tapAt(t, page, at.consentNo, 2500);
      t.check(await saved(page), "the page's last save failed");
      await page.close();
      // Any page of the site reaches its storage; this one runs no game.
      page = await t.browser.newPage();
      await page.goto(t.url + "no-such-page");
      await overwriteStored(page, "/profile/profile.db", Buffer.from("this is not a database, just words ".repeat(200)).toString("base64"));
      await page.close();

      page = await t.newPage();
      await startGame(t, page);
      await t.shot(page, "fresh-profile");
      t.check(t.gameLog.some((l) => /moved it aside to \/profile\/profile\.db\.corrupt-/.test(l)),
              "the log does not say where the damaged profile went");
      t.check(await saved(page), "the page's last save failed");
      const files = await storedFiles(page);
      const aside = Object.keys(files).filter((f) => /^\/profile\/profile\.db\.corrupt-\d{8}-\d{6}(-\d+)?$/.test(f));
      t.check(aside.length === 1, `IndexedDB holds ${Object.keys(files).join(", ")}: no one file set aside`);
      if (aside.length === 1) {
        t.check(Buffer.from(files[aside[0]], "base64").toString().startsWith("this is not a database"),
                "the file set aside is not the damaged one");
      }
      const fresh = await storedProfile(page);
      t.check(fresh.FirstRun2 === 3 && fresh.Cash === 100, `the fresh stored profile holds ${JSON.stringify(fresh)}`);
    },
  },
  {
    name: "profile-export-and-import",
    async run(t) {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "zentra-downloads-"));
      try {
        const browserCdp = await t.browser.target().createCDPSession();
        await browserCdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
        const page = await t.newPage();
        await startGame(t, page);
        await tapAt(t, page, at.consentNo);
        await toMenus(t, page);
        await tapAt(t, page, at.settings);
        await tapAt(t, page, at.exportButton, 2000);
        await t.shot(page, "exported");
        const names = fs.readdirSync(downloads).filter((f) => !f.endsWith(".crdownload"));
        t.check(names.length === 1 && /^zentra-profile-\d{4}-\d{2}-\d{2}\.db$/.test(names[0]), `downloads: ${names.join(", ")}`);
        if (names.length !== 1) return;
        const exported = fs.readFileSync(path.join(downloads, names[0]));
        const rows = readProfile(exported);
        t.check(rows.Cash === 100 && rows.IsGDPRSet === 3 && rows.PlayerName === "Agent",
                `the download holds ${JSON.stringify(rows)}`);

        // Garbage: refused on screen, and nothing changes.
        const garbage = path.join(downloads, "holiday-photo.db");
        fs.writeFileSync(garbage, Buffer.alloc(4096, 0x5a));
        const before = await storedFiles(page);
        const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), t.tap(page, ...at.importButton)]);
        await chooser.accept([garbage]);
        await t.pause(1500);
        await t.shot(page, "garbage-refused");
        t.check(await saved(page), "the page's last save failed");
        const after = await storedFiles(page);
        t.check(JSON.stringify(Object.keys(after).sort()) === JSON.stringify(Object.keys(before).sort()) &&
                after["/profile/profile.db"] === before["/profile/profile.db"], "the refused upload changed the stored profile");
        t.check(await page.evaluate(() => window.zentraState.cash) === 100, "the refused upload changed the cash");

        // The exported file with more cash in it: taken, the page starts again on it.
        const richer = path.join(downloads, "richer.db");
        fs.copyFileSync(path.join(downloads, names[0]), richer);
        execFileSync("python3", ["-c", "import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1])\n" +
          "db.execute(\"UPDATE prefs SET value = 4321 WHERE key = 'Cash'\")\ndb.commit()\ndb.close()", richer]);
        const [chooser2] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), t.tap(page, ...at.importButton)]);
        const reloaded = page.waitForNavigation({ timeout: 30000 }).then(() => true, () => false);
        await chooser2.accept([richer]);
        t.check(await reloaded, "the page did not start again after the import");
        await startGame(t, page);
        await t.pause(1000);
        await t.shot(page, "imported");
        t.check(await page.evaluate(() => window.zentraState.cash) === 4321, "the game does not show the imported cash");
        t.check(await saved(page), "the page's last save failed");
        const files = Object.keys(await storedFiles(page));
        t.check(files.some((f) => /^\/profile\/profile\.db\.before-import-/.test(f)), `the replaced profile was not kept: ${files.join(", ")}`);
        t.check(!files.includes("/profile/profile.db.import"), "the staged import is still there after it was applied");
        t.check((await storedProfile(page)).Cash === 4321, "IndexedDB does not hold the imported profile");
      } finally {
        fs.rmSync(downloads, { recursive: true, force: true });
      }
    },
  },
  {
    name: "second-tab-leaves-the-profile-alone",
    async run(t) {
      const first = await t.newPage();
      await startGame(t, first);
      t.check(await saved(first), "the first tab's save failed");
      const before = await storedFiles(first);
      const second = await t.newPage();
      await startGame(t, second);
      t.check(await second.evaluate(() => Module.zentraProfile.state.owner) === false, "the second tab owns the profile too");
      t.check(/already open in another tab/.test(await saveProblemShown(second)), "the second tab does not say it saves nothing");
      // The second tab plays: answers the consent; none of it may reach the stored profile.
      await tapAt(t, second, at.consentNo);
      await toMenus(t, second);
      await t.shot(second, "second-tab");
      t.check(await second.evaluate(() => Module.zentraProfile.state.saves) === 0, "the second tab saved");
      const after = await storedFiles(first);
      t.check(after["/profile/profile.db"] === before["/profile/profile.db"] &&
              after["/profile/profile.db-wal"] === before["/profile/profile.db-wal"], "the second tab changed the stored profile");
      // The owner still plays and saves.
      await first.bringToFront();
      await tapAt(t, first, at.consentNo, 2500);
      t.check(await saved(first), "the first tab's save failed");
      t.check((await storedProfile(first)).IsGDPRSet === 3, "the first tab's answer was not saved");
    },
  },
  {
    name: "no-storage-profile-plays-from-memory",
    async run(t) {
      const page = await t.browser.newPage();
      page.on("console", (m) => t.gameLog.push(m.text()));
      page.on("pageerror", (e) => t.fail("the page threw: " + e.message));
      await page.setViewport(t.phone);
      page.zentraCdp = await page.target().createCDPSession();
      // As in a private window that refuses storage.
      await page.evaluateOnNewDocument(() => {
        IDBFactory.prototype.open = function () { throw new DOMException("storage is blocked", "SecurityError"); };
      });
      await t.goto(page);
      await startGame(t, page);
      t.check(await page.evaluate(() => Module.zentraProfile.state.storage) === "memory", "the page thinks it has storage");
      t.check(/progress made now will be lost/.test(await saveProblemShown(page)), "the page does not say progress is not kept");
      t.check(t.gameLog.some((l) => /cannot load the profile from IndexedDB/.test(l)), "no log line says why");
      // The game plays on: the answer to the consent takes it to the menus, which hold it in memory.
      await tapAt(t, page, at.consentNo);
      await toMenus(t, page);
      await t.shot(page, "memory-only-menu");
      t.check(await page.evaluate(() => window.zentraState.cash) === 100, "the menus do not show the fresh profile's cash");
    },
  },
];
