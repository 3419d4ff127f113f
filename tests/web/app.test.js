// Browser tests of the web build as a phone app: the manifest and icons, the offline start after one
// visit, the bytes of a repeat visit, a pack opened with the server down and retried, two tabs, reloads
// right after a solve, the quick copies of saves, the back button, and the page's conventions (lang, file://, noscript, test-only
// address options), the comfort switches and haptics. Same environment as play.test.js (SW_WEB_TESTS=1, a built site, chromium).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { site, check, sleep, startServer, launch, phone, waitReady, swipe, touch, tapElement, waitState, waitStored, report,
        build } = require("./harness");

const visible = (page, id) => page.evaluate((i) => getComputedStyle(document.getElementById(i)).display !== "none", id);
const noFade = (page) => waitState(page, (x) => x.visible.indexOf("fadePanel") < 0, "no fade");

// Opens a pack from the menu and waits for its level with its picture.
async function openPack(page, pack) {
  await noFade(page);
  await tapElement(page, "pack:" + pack);
  await waitState(page, (x) => x.screen === "level" && x.level && x.level.pack === pack, "pack " + pack);
}

// Spells the level's word on the keyboard (each key takes the first tile of its letter, as a tap
// would; the play-through taps them); returns once every slot is filled.
async function solve(page) {
  const s = await page.evaluate(() => scratchword.state());
  for (const ch of Array.from(s.level.word)) {
    const before = (await page.evaluate(() => scratchword.state())).level.slots.filter((x) => x.filled).length;
    await page.keyboard.type(ch.toLowerCase());
    await page.waitForFunction((n) => scratchword.state().level.slots.filter((x) => x.filled).length > n, before,
                               { timeout: 5000 })
      .catch(async () => { throw new Error("the key " + ch + " placed no letter; state: " + JSON.stringify(await page.evaluate(() => scratchword.state().level)).slice(0, 1500)); });
  }
  return s.level;
}

async function installAndOffline(browser, srv, m) {
  const context = await phone(browser);
  const page = await context.newPage();
  if (process.env.SW_WEB_DEBUG) page.on("console", (msg) => console.log("page: " + msg.text()));
  const cdp = await context.newCDPSession(page);

  // The manifest: what an install needs, with icons that exist at their stated sizes.
  const manifest = await (await page.request.get(srv.url + "manifest.json")).json();
  const sizes = new Set(manifest.icons.map((i) => i.sizes + "/" + i.purpose));
  const iconsExist = manifest.icons.every((i) => fs.existsSync(path.join(site, i.src)));
  const pngSize = (file) => { const b = fs.readFileSync(path.join(site, file)); return b.readUInt32BE(16) + "x" + b.readUInt32BE(20); };
  check(manifest.display === "standalone" && manifest.orientation === "portrait" && manifest.start_url &&
        manifest.name && manifest.short_name && manifest.theme_color && manifest.background_color &&
        sizes.has("192x192/any") && sizes.has("512x512/any") && sizes.has("512x512/maskable") && iconsExist &&
        manifest.icons.every((i) => pngSize(i.src) === i.sizes),
        "the manifest names the app, standalone and portrait, with 192, 512 and maskable icons of those sizes");
  // One manifest per language, of one app: the description in that language, from the language table.
  const table = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "assets", "lang.json"), "utf8"));
  const perLanguage = [];
  for (const file of build.manifests || [])
    perLanguage.push(await (await page.request.get(srv.url + file)).json());
  check(perLanguage.length === table.pageDescription.length && new Set(perLanguage.map((x) => x.description)).size === perLanguage.length &&
        perLanguage.every((x, i) => x.description === table.pageDescription[i] && x.id === manifest.id && x.lang &&
                                     JSON.stringify(x.icons) === JSON.stringify(manifest.icons)),
        "one manifest per language, one app, each with the description in its language (" +
        perLanguage.map((x) => x.lang + ": " + x.description).join(" / ") + ")");

  // The moment the menu shows, on the page's own clock (window.__readyAt), for what was asked for before it.
  await page.addInitScript(() => {
    let api;
    Object.defineProperty(window, "scratchword", { configurable: true, get: () => api, set: (value) => {
      api = value;
      let ready = value.ready;
      Object.defineProperty(value, "ready", { get: () => ready, set: (now) => {
        if (now && !ready) window.__readyAt = performance.now();
        ready = now;
      } });
    } });
  });

  // First visit: the menu, then the service worker holding this build.
  srv.proxy.bytes = 0;
  await page.goto(srv.url + "?lang=en&date=2026-03-01");
  const first = await waitReady(page);
  check(first.ready && !first.error, "the game starts on a first visit" + (first.error ? ": " + first.error : ""));
  m.firstVisitMenuBytes = srv.proxy.bytes;
  // The proxy's count also holds what came in the moment between the menu and this test seeing it (on
  // loopback, the sounds); the page's resource timing tells what was asked for before the menu.
  m.firstVisitBeforeMenuBytes = await page.evaluate(() => performance.getEntriesByType("navigation")
    .concat(performance.getEntriesByType("resource"))
    .filter((e) => e.startTime < window.__readyAt).reduce((n, e) => n + (e.transferSize || 0), 0));
  const head = await page.evaluate(() => ({
    manifest: !!document.querySelector('link[rel="manifest"]'),
    touch: !!document.querySelector('link[rel="apple-touch-icon"]'),
    icon: [...document.querySelectorAll('link[rel="icon"]')].every((l) => !l.href.startsWith("data:")),
  }));
  check(head.manifest && head.touch && head.icon, "the page links the manifest, a favicon and an apple-touch-icon");
  // The sounds: none before the menu, which needs none; after it, each fetched and decoded by the browser.
  const soundCount = Object.keys(build.files).filter((n) => n.startsWith("assets/sounds/")).length;
  await page.waitForFunction((n) => {
    const files = window.Module && Module.swAudio && Module.swAudio.files;
    return files && Object.keys(files).length >= n &&
      Object.values(files).every((f) => f.state === "ready" || f.state === "failed");
  }, soundCount, { timeout: 20000 }).catch(() => {});
  const sounds = await page.evaluate(() => ({
    states: Object.values((Module.swAudio && Module.swAudio.files) || {}).map((f) => f.state),
    starts: performance.getEntriesByType("resource").filter((e) => /\/assets\/sounds\//.test(e.name)).map((e) => e.startTime),
    readyAt: window.__readyAt,
  }));
  check(soundCount > 0 && sounds.states.length === soundCount && sounds.states.every((x) => x === "ready"),
        "the " + soundCount + " sounds are fetched after the menu and decoded by the browser (" + sounds.states.join(", ") + ")");
  check(sounds.starts.length > 0 && sounds.readyAt > 0 && sounds.starts.every((t) => t >= sounds.readyAt),
        "no sound is asked for before the menu shows");
  await page.waitForFunction(() => scratchword.offlineReady === true, null, { timeout: 30000 });
  // Seen pictures are kept: pack 1 is opened (and so cached) while online.
  await openPack(page, 1);
  await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 });
  await sleep(500);
  m.firstVisitTotalBytes = srv.proxy.bytes;
  const cached = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith("scratchword-")).sort());
  check(cached.length === 2 && cached[0] === "scratchword-pictures" && cached[1] === "scratchword-shell-" + build.version,
        "one cache of this build's files and one of pictures (" + cached.join(", ") + ")");
  await tapElement(page, "menuButton");
  await waitState(page, (x) => x.screen === "menu", "the menu");
  await waitStored(page);

  // Repeat visit: served by the service worker; what still crosses the wire before the menu.
  srv.proxy.bytes = 0;
  await page.reload();
  await waitReady(page);
  m.repeatVisitMenuBytes = srv.proxy.bytes;
  check(await page.evaluate(() => !!navigator.serviceWorker.controller), "a repeat visit is served by the service worker");

  // Offline: the server unreachable and the browser offline; the game still starts and plays pack 1.
  srv.proxy.setDown(true);
  await context.setOffline(true);
  await page.reload();
  const offline = await waitReady(page);
  check(offline.ready && !offline.error, "the game starts with the network off after one visit");
  await openPack(page, 1);
  await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 });
  const cover = await page.evaluate(() => scratchword.rect("cover"));
  await swipe(page, cdp, cover, 30);
  let s = await waitState(page, (x) => x.level.ink < 1, "ink spent offline");
  check(s.level.ink < 1 && !(await visible(page, "offline")), "pack 1, seen before, plays offline");
  await tapElement(page, "menuButton");
  await waitState(page, (x) => x.screen === "menu", "the menu");

  // A pack never opened: its pictures cannot come; the level waits, says so, and spends no ink.
  await noFade(page);
  await tapElement(page, "pack:2");
  await page.waitForFunction(() => getComputedStyle(document.getElementById("offline")).display !== "none", null, { timeout: 15000 });
  const held = await page.evaluate(() => scratchword.state());
  await page.touchscreen.tap(cover.x + cover.width / 2, cover.y + cover.height / 3);
  await swipe(page, cdp, cover, 20);
  await sleep(300);
  s = await page.evaluate(() => scratchword.state());
  check(s.level && s.level.pack === 2 && s.level.ink === 1 && held.level.ink === 1,
        "a pack without its pictures says so and spends no ink (ink " + (s.level && s.level.ink) + ")");

  // The network comes back: the pictures are fetched again by themselves, and the level plays.
  srv.proxy.setDown(false);
  await context.setOffline(false);
  await page.waitForFunction(() => getComputedStyle(document.getElementById("offline")).display === "none", null, { timeout: 15000 });
  await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 });
  await swipe(page, cdp, cover, 30);
  s = await waitState(page, (x) => x.level.ink < 1, "ink spent after the retry");
  check(s.level.pack === 2 && s.level.ink < 1, "back online, the pack's pictures come and the level plays");
  await context.close();
}

// A first visit on a slow phone network (1.6 Mbps down, 150 ms round trip): the first paint (the
// progress bar) and the menu, in ms from navigation.
async function slowFirstVisit(browser, srv, m) {
  const context = await phone(browser);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150,
                                                        downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
  await page.goto(srv.url + "?lang=en", { timeout: 120000 });
  const seen = await page.evaluate(() => new Promise((resolve) => {
    const bar = document.getElementById("progress");
    let shown = false, moved = false;
    const poll = () => {
      shown = shown || getComputedStyle(bar).display !== "none";
      moved = moved || Number(bar.getAttribute("aria-valuenow")) > 5;
      if (window.scratchword && (scratchword.ready || scratchword.error)) resolve({ shown, moved });
      else setTimeout(poll, 20);
    };
    poll();
  }));
  await waitReady(page, 120000);
  const t = await page.evaluate(() => {
    const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-paint");
    return { firstPaint: paint ? paint.startTime : null, menu: scratchword.readyMs };
  });
  m.slowFirstPaintMs = t.firstPaint === null ? null : Math.round(t.firstPaint);
  m.slowMenuMs = Math.round(t.menu);
  // What the bytes before the menu alone take at 1.6 Mbps (round trips and the game's start come on top).
  if (m.firstVisitBeforeMenuBytes) m.slowMenuFloorMs = Math.round(m.firstVisitBeforeMenuBytes * 8 / 1.6e6 * 1000);
  const after = await page.evaluate(() => getComputedStyle(document.getElementById("progress")).display);
  check(seen.shown && seen.moved && after === "none", "a progress bar shows and moves until the menu, then goes");
  await context.close();
}

async function tabsAndReloads(browser, srv) {
  const context = await phone(browser);
  const a = await context.newPage();
  await a.goto(srv.url + "?lang=en&date=2026-03-01");
  await waitReady(a);
  await openPack(a, 1);
  await noFade(a);
  await solve(a);
  const solvedA = await waitState(a, (x) => x.prefs.pack1 === 1 && x.visible.indexOf("nextPanel") >= 0, "A's solve", 20000);

  // A second tab: it does not start on its own; "Play here" hands the game over with A's progress.
  const b = await context.newPage();
  await b.goto(srv.url + "?lang=en&date=2026-03-01");
  await b.waitForFunction(() => getComputedStyle(document.getElementById("elsewhere")).display !== "none", null, { timeout: 15000 });
  check(!(await b.evaluate(() => scratchword.ready)), "a second tab says the game is open elsewhere and does not start");
  await b.click("#playHere");
  await waitReady(b);
  let s = await b.evaluate(() => scratchword.state());
  check(s.prefs.pack1 === 1 && s.prefs.coins === solvedA.prefs.coins,
        "playing in the second tab brings the first tab's progress (pack1 " + s.prefs.pack1 + ", coins " + s.prefs.coins + ")");
  check(await a.evaluate(() => scratchword.stopped && getComputedStyle(document.getElementById("elsewhere")).display !== "none"),
        "the first tab stops and says the game moved");
  // B plays on; A, stopped, closing writes nothing over it.
  await openPack(b, 1);
  await noFade(b);
  await solve(b);
  await waitState(b, (x) => x.prefs.pack1 === 2, "B's solve", 20000);
  await waitStored(b);
  await a.close({ runBeforeUnload: true });
  await b.reload();
  await waitReady(b);
  s = await b.evaluate(() => scratchword.state());
  check(s.prefs.pack1 === 2, "the stopped tab's close leaves the second tab's progress (pack1 " + s.prefs.pack1 + ")");

  // Reloads at moments right after a solve keep the solved level.
  const kept = [];
  for (const delay of [0, 20, 50, 100]) {
    await waitState(b, (x) => x.screen === "menu", "the menu");
    const before = (await b.evaluate(() => scratchword.state())).prefs.pack1;
    await openPack(b, 1);
    await noFade(b);
    await solve(b);
    // Solved: the level's end has recorded it (the word check confirms a fifth of a second after the
    // last letter). Watched every frame, so the reload comes within a frame of the moment.
    await b.waitForFunction((v) => scratchword.state().prefs.pack1 === v, before + 1, { polling: "raf", timeout: 10000 })
      .catch(async (e) => { throw new Error(e.message + "; state: " + JSON.stringify(await b.evaluate(() => scratchword.state())).slice(0, 800)); });
    if (delay) await sleep(delay);
    await b.reload();
    await waitReady(b);
    const after = (await b.evaluate(() => scratchword.state())).prefs.pack1;
    kept.push(delay + " ms: " + before + " -> " + after);
    check(after === before + 1, "a reload " + delay + " ms after a solve keeps it (pack1 " + before + " -> " + after + ")");
  }

  // localStorage full: the quick copy cannot be made; the save still reaches IndexedDB whole.
  let noQuickCopy = 0;
  b.on("console", (msg) => { if (/no quick copy/.test(msg.text())) noQuickCopy++; });
  // Earlier saves first: a quick copy dropped once it is stored would free room after the fill.
  await b.waitForFunction(() => Module.swSync && !Module.swSync.running &&
    !Object.keys(localStorage).some((k) => k.startsWith("scratchword-mirror:")), null, { timeout: 10000 });
  await b.evaluate(() => {
    let i = 0;
    for (const size of [256 * 1024, 16 * 1024, 1024, 64])
      for (const chunk = "x".repeat(size); i < 100000; i++) {
        try { localStorage.setItem("filler:" + i, chunk); } catch (e) { break; }
      }
  });
  await waitState(b, (x) => x.screen === "menu", "the menu");
  const full = (await b.evaluate(() => scratchword.state())).prefs.pack1;
  await openPack(b, 1);
  await noFade(b);
  await solve(b);
  await b.waitForFunction((v) => scratchword.state().prefs.pack1 === v, full + 1, { timeout: 10000 });
  await waitStored(b);
  const mirrors = await b.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("scratchword-mirror:")).length);
  await b.reload();
  await waitReady(b);
  const afterFull = (await b.evaluate(() => scratchword.state())).prefs.pack1;
  check(noQuickCopy > 0 && afterFull === full + 1 && mirrors === 0,
        "with localStorage full the solve is stored all the same (pack1 " + full + " -> " + afterFull +
        ", " + noQuickCopy + " saves without a quick copy, mirrors left " + mirrors + ")");
  await b.evaluate(() => { for (const k of Object.keys(localStorage)) if (k.startsWith("filler:")) localStorage.removeItem(k); });
  await context.close();
}

// The quick copies of saves: a commit that cannot be copied (localStorage full) takes every earlier
// quick copy with it, so that a start never takes one file from a copy and its partner from the
// older stored one; what IndexedDB holds is one whole moment, and the next start reads it.
async function quickCopies(browser, srv) {
  const context = await phone(browser);
  const page = await context.newPage();
  await page.goto(srv.url + "?lang=en&date=2026-03-01");
  await waitReady(page);
  await openPack(page, 1);
  await noFade(page);
  await solve(page);
  await waitState(page, (x) => x.prefs.pack1 === 1, "the solve", 20000);
  await waitStored(page);
  // In one task, so that no copy to IndexedDB runs in between: one commit's quick copy is made, then
  // the next commit's cannot be.
  const r = await page.evaluate(() => {
    const mirrors = () => Object.keys(localStorage).filter((k) => k.startsWith("scratchword-mirror:"));
    const sync = Module.swSync;
    sync.mirror(["/data/prefs.txt"]);
    const first = mirrors();
    let i = 0;
    for (const size of [256 * 1024, 16 * 1024, 1024, 64])
      for (const chunk = "x".repeat(size); i < 100000; i++) {
        try { localStorage.setItem("filler:" + i, chunk); } catch (e) { break; }
      }
    sync.mirror(["/data/save.json"]);
    const after = mirrors();
    for (const k of Object.keys(localStorage)) if (k.startsWith("filler:")) localStorage.removeItem(k);
    return { first, after };
  });
  check(r.first.length === 1 && r.after.length === 0,
        "a quick copy that cannot be made takes the earlier ones with it (copies " + JSON.stringify(r.first) +
        " then " + JSON.stringify(r.after) + ")");
  await page.reload();
  await waitReady(page);
  const s = await page.evaluate(() => scratchword.state());
  check(s.prefs.pack1 === 1, "after it the stored progress starts whole (pack1 " + s.prefs.pack1 + ")");
  await context.close();
}

async function backButton(browser, srv) {
  const context = await phone(browser);
  const page = await context.newPage();
  await page.goto(srv.url + "blank-start");
  await page.goto(srv.url + "?lang=en");
  await waitReady(page);
  const back = () => page.evaluate(() => new Promise((r) => { addEventListener("popstate", () => setTimeout(r, 100), { once: true }); history.back(); }));
  await noFade(page);
  await tapElement(page, "settingsButton");
  await waitState(page, (x) => x.visible.indexOf("settingsPanel") >= 0, "the settings");
  await back();
  let s = await waitState(page, (x) => x.visible.indexOf("settingsPanel") < 0, "the settings closed");
  check(s.screen === "menu", "back closes the open panel");
  await openPack(page, 1);
  await noFade(page);
  await back();
  s = await waitState(page, (x) => x.screen === "menu", "the menu after back");
  check(s.screen === "menu", "back leaves the level for the menu");
  await noFade(page);
  await back();
  check(await visible(page, "leave") && page.url().startsWith(srv.url + "?"), "back on the menu asks before leaving");
  await page.click("#leaveNo");
  check(!(await visible(page, "leave")) && page.url().startsWith(srv.url + "?"), "\"Stay\" keeps the game");
  await back();
  await Promise.all([page.waitForURL(/blank-start/, { timeout: 10000 }), page.click("#leaveYes")]);
  check(/blank-start/.test(page.url()), "\"Leave\" leaves the game");
  await context.close();
}

// The page's own notices speak the player's language, from the game's language table, and look like
// the game's panels: an Italian phone, its leave question on the menu, then a second tab's notice
// (shown before that tab's game runs).
async function noticesInLanguage(browser, srv) {
  const context = await phone(browser, false, { locale: "it-IT" });
  const page = await context.newPage();
  await page.goto(srv.url + "blank-start");
  await page.goto(srv.url);
  await waitReady(page);
  await noFade(page);
  check((await page.evaluate(() => scratchword.state())).prefs.language === 7, "an Italian phone plays in Italian");
  await page.evaluate(() => new Promise((r) => { addEventListener("popstate", () => setTimeout(r, 100), { once: true }); history.back(); }));
  const leave = await page.evaluate(() => {
    const card = document.querySelector("#leave .notice");
    const style = getComputedStyle(card);
    return { shown: getComputedStyle(document.getElementById("leave")).display !== "none", text: card.innerText,
             font: style.fontFamily, card: style.backgroundColor, face: document.fonts.check("bold 19px SwNoto"),
             label: document.getElementById("canvas").getAttribute("aria-label") };
  });
  check(leave.shown && /Uscire da Scratchword\?/.test(leave.text) && /Esci/.test(leave.text) && /Resta/.test(leave.text) &&
        !/Leave|Stay/.test(leave.text), "back on the menu asks in Italian (" + JSON.stringify(leave.text) + ")");
  check(/SwNoto/.test(leave.font) && leave.face && leave.card === "rgb(255, 255, 255)",
        "the question is a card in the game's face (" + leave.font + ", " + leave.card + ")");
  check(/^Scratchword: gratta/.test(leave.label), "the game's label for screen readers is Italian too (" + leave.label + ")");
  const b = await context.newPage();
  await b.goto(srv.url);
  await b.waitForFunction(() => getComputedStyle(document.getElementById("elsewhere")).display !== "none", null, { timeout: 15000 });
  const other = await b.evaluate(() => ({ text: document.querySelector("#elsewhere .notice").innerText, lang: document.documentElement.lang }));
  check(/aperto in un’altra scheda/.test(other.text) && /Gioca qui/.test(other.text) && other.lang === "it",
        "a second tab says in Italian that the game is open elsewhere (" + JSON.stringify(other.text) + ")");
  await context.close();
}

async function conventions(browser, srv) {
  // The language: the page's lang follows the game's.
  let context = await phone(browser, false);
  let page = await context.newPage();
  await page.goto(srv.url + "?lang=fr&date=2030-01-01");
  await waitReady(page);
  await page.waitForFunction(() => document.documentElement.lang === "fr", null, { timeout: 5000 }).catch(() => {});
  const lang = await page.evaluate(() => document.documentElement.lang);
  check(lang === "fr", "<html lang> follows the game's language (" + lang + ")");
  const head = await page.evaluate(() => ({ manifest: document.querySelector('link[rel="manifest"]').getAttribute("href"),
                                            description: document.querySelector('meta[name="description"]').content }));
  check(head.manifest === "manifest.fr.json" && /devine le mot/.test(head.description),
        "the page links the French manifest and describes itself in French (" + JSON.stringify(head) + ")");
  const label = await page.evaluate(() => document.getElementById("canvas").getAttribute("aria-label") || "");
  check(label.length > 10, "the canvas has a label for screen readers");
  // A player's ?date= changes nothing: the daily bonus keeps today.
  const playerDay = (await page.evaluate(() => scratchword.state())).prefs.dcoins;
  await context.close();
  context = await phone(browser, true);
  page = await context.newPage();
  await page.goto(srv.url + "?lang=fr&date=2030-01-01");
  await waitReady(page);
  const testDay = (await page.evaluate(() => scratchword.state())).prefs.dcoins;
  check(testDay !== undefined && playerDay !== testDay && !/2030/.test(String(playerDay)),
        "the address's date is a test option only (player " + playerDay + ", test " + testDay + ")");
  await context.close();

  // The player's prefers-reduced-motion reaches the game; without it the game moves as ever.
  const motion = async (reducedMotion) => {
    const c = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, reducedMotion });
    const p = await c.newPage();
    await p.goto(srv.url + "?lang=en");
    await waitReady(p);
    const on = await p.evaluate(() => Module.ccall("sw_reduced_motion_on", "number", [], []));
    await c.close();
    return on;
  };
  const reduced = await motion("reduce"), full = await motion("no-preference");
  check(reduced === 1 && full === 0, "prefers-reduced-motion reaches the game (reduce " + reduced + ", no preference " + full + ")");

  // Without JavaScript, and from a file: a message instead of a black page.
  context = await browser.newContext({ javaScriptEnabled: false });
  page = await context.newPage();
  await page.goto(srv.url);
  const noscript = await page.evaluate(() => [...document.querySelectorAll(".notice p[lang]")]
    .filter((p) => p.offsetParent !== null).map((p) => ({ lang: p.lang, text: p.innerText })));
  const said = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "assets", "lang.json"), "utf8")).pageNoScript;
  check(noscript.length === said.length && said.every((t) => noscript.some((p) => p.text === t)) &&
        new Set(noscript.map((p) => p.lang)).size === said.length,
        "without JavaScript the page says it needs it, in each of the " + said.length + " languages (" +
        noscript.map((p) => p.lang).join(", ") + ")");
  await context.close();
  context = await browser.newContext();
  page = await context.newPage();
  await page.goto("file://" + path.join(site, "index.html"));
  await page.waitForFunction(() => window.scratchword && scratchword.error, null, { timeout: 10000 });
  const fileText = await page.evaluate(() => document.getElementById("message").innerText);
  check(/web server/.test(fileText), "opened from a file, the page says how to open it");
  await context.close();
}

// A new build: the running page keeps its own, the new service worker fills a cache of its own and
// deletes the old one, and the next start is the new build. The "new build" is a copy of the site
// whose version (service worker and page) is changed.
// A new build deployed while a tab runs the old one: the old build's files stay cached while it
// runs, the tab says a new version is ready, and its button reloads into the new build whole, with
// the level's progress as it was. The new build has a script of its own (another hashed name), so a
// start that mixed the two would fail.
async function update(browser, dir) {
  const copy = path.join(dir, "site-copy");
  fs.cpSync(site, copy, { recursive: true });
  for (const f of fs.readdirSync(copy)) if (/\.(br|gz)$/.test(f)) fs.rmSync(path.join(copy, f));
  const own = path.join(dir, "update");
  fs.mkdirSync(own);
  const srv = await startServer(own, copy);
  try {
    const context = await phone(browser);
    const page = await context.newPage();
    await page.goto(srv.url + "?lang=en");
    await waitReady(page);
    await page.waitForFunction(() => scratchword.offlineReady === true, null, { timeout: 30000 });
    await openPack(page, 1);
    await noFade(page);
    await sleep(500);
    await swipe(page, await context.newCDPSession(page), await page.evaluate(() => scratchword.rect("cover")), 40);
    const ink = (await waitState(page, (x) => x.level.ink < 1, "ink spent")).level.ink;

    // v2: another version, and its script under another name.
    const v1 = build.version, v2 = "0123456789ab";
    const js1 = build.files["scratchword.js"].url, js2 = js1.replace(/\.[0-9a-f]{12}\.js$/, ".abcdefabcdef.js");
    fs.copyFileSync(path.join(copy, js1), path.join(copy, js2));
    for (const f of ["sw.js", "index.html"]) {
      const file = path.join(copy, f);
      fs.writeFileSync(file, fs.readFileSync(file, "utf8").split(v1).join(v2).split(js1).join(js2));
    }
    const shells = () => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith("scratchword-shell-")).sort());
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(() => scratchword.updateReady === true, null, { timeout: 30000 });
    const notice = await page.evaluate(() => ({ shown: getComputedStyle(document.getElementById("update")).display !== "none",
                                                text: document.getElementById("update").textContent }));
    const both = await shells();
    check(notice.shown && /A new version is ready/.test(notice.text) && (await page.evaluate(() => scratchword.build)) === v1 &&
          both.length === 2, "a new build says a new version is ready while the old build runs with its cache kept (" + both.join(", ") + ")");

    // A start meanwhile (a reload of this tab): the old build whole with the notice again, or the new one whole.
    const loaded = [];
    page.on("response", (r) => { if (/scratchword\.[0-9a-f]{12}\.js$/.test(r.url())) loaded.push(r.url().split("/").pop()); });
    await page.reload();
    await waitReady(page);
    const again = await page.evaluate(() => ({ build: scratchword.build, notice: scratchword.updateReady === true ||
      getComputedStyle(document.getElementById("update")).display !== "none" }));
    await page.waitForFunction(() => scratchword.updateReady === true || scratchword.build === "0123456789ab", null, { timeout: 15000 }).catch(() => {});
    const whole = (again.build === v1 && loaded.every((u) => u === js1)) || (again.build === v2 && loaded.every((u) => u === js2));
    const noticeNow = await page.evaluate(() => scratchword.updateReady === true);
    check(whole && (again.build === v2 || noticeNow) && (await shells()).includes("scratchword-shell-" + again.build),
          "the next start runs one build whole from a cache that is there (" + again.build + ", " + loaded.join(" ") + ")");

    // The notice's button: a reload into the new build, the level's progress kept; not while a
    // finger is down on the game (a stroke), but as soon as it lifts.
    if (again.build === v1) {
      const cdp = await context.newCDPSession(page);
      await page.evaluate(() => { window.__sameDocument = true; });
      await touch(cdp, "touchStart", [[195, 40]]);
      await page.evaluate(() => document.getElementById("updateReload").click());
      await sleep(1500);
      const held = await page.evaluate(() => window.__sameDocument === true && scratchword.build);
      await touch(cdp, "touchEnd", []);
      await page.waitForFunction((v) => window.scratchword && scratchword.ready && scratchword.build === v, v2, { timeout: 30000 });
      check(held === v1, "the notice's reload waits while a finger is down (" + held + ")");
    }
    check((await page.evaluate(() => scratchword.build)) === v2, "the notice's reload starts the new build");
    await openPack(page, 1);
    const after = (await page.evaluate(() => scratchword.state())).level.ink;
    check(Math.abs(after - ink) < 1e-4, "the level's progress outlives the update (ink " + ink.toFixed(3) + " -> " + after.toFixed(3) + ")");
    // Only the new build's cache is left once no page runs the old one; and the next start works offline.
    for (let i = 0; i < 50 && (await shells()).length > 1; i++) await sleep(100);
    check(JSON.stringify(await shells()) === JSON.stringify(["scratchword-shell-" + v2]), "the old build's cache goes once no page runs it");
    await context.setOffline(true);
    await page.reload();
    const offline = await waitReady(page);
    check(offline.ready && (await page.evaluate(() => scratchword.build)) === v2, "the new build starts offline from its cache");
    await context.setOffline(false);
    await context.close();
  } finally {
    srv.stop();
  }
}

// Comfort, haptics and sharing: reduced motion starts on where the system asks for it and the player's
// own choice outlives a reload; a wrong word and a solved level vibrate, and nothing does with the sound
// off; the share card goes to the Web Share API.
async function comfortAndHaptics(browser, srv) {
  const context = await phone(browser);
  await context.addInitScript(() => {
    window.__vibrations = [];
    navigator.vibrate = (p) => { window.__vibrations.push(p); return true; };
    window.__shared = [];
    navigator.canShare = (d) => !!(d && d.files);
    navigator.share = (d) => { window.__shared.push({ files: d.files.map((f) => f.type + " " + f.size), text: d.text }); return Promise.resolve(); };
  });
  const page = await context.newPage();
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.goto(srv.url + "?lang=en");
  await waitReady(page);
  let s = await page.evaluate(() => scratchword.state());
  check(s.comfort && s.comfort.reducedMotion === true, "reduced motion starts on where the system asks for it");
  const vibrations = () => page.evaluate(() => window.__vibrations.slice());
  // The level runs (its pictures are here, so frames go on), without a fade.
  const playing = async () => {
    await noFade(page);
    const f = (await page.evaluate(() => scratchword.state())).frame;
    await waitState(page, (x) => x.frame > f + 10, "the level running", 30000);
  };
  const wrong = async () => {
    const level = (await page.evaluate(() => scratchword.state())).level;
    const word = Array.from(level.word);
    if (word.slice().reverse().join("") === level.word) return false;
    // On the keyboard, as solve() spells: each key takes the first tile of its letter.
    for (const ch of word.reverse()) await page.keyboard.type(ch.toLowerCase());
    await sleep(1200);
    return true;
  };
  await openPack(page, 1);
  await playing();
  if (await wrong()) check(JSON.stringify(await vibrations()) === "[[40,60,40]]", "a wrong word vibrates (" + JSON.stringify(await vibrations()) + ")");
  await solve(page);
  await waitState(page, (x) => x.visible.indexOf("nextPanel") >= 0 || x.visible.indexOf("winPanel") >= 0, "the level solved", 20000);
  check((await vibrations()).some((v) => v === 80), "a solved level vibrates (" + JSON.stringify(await vibrations()) + ")");

  // The share card goes to the Web Share API: one PNG and the line the game wrote.
  await tapElement(page, "shareButton");
  const shared = await page.evaluate(() => window.__shared);
  const line = (await page.evaluate(() => scratchword.state())).share;
  check(shared.length === 1 && /^image\/png [1-9]/.test(shared[0].files[0]) && line && shared[0].text === line.text,
        "the share button hands a PNG and its line to the Web Share API (" + JSON.stringify(shared).slice(0, 200) + ")");

  // The sound switch off: no vibration on the next wrong word.
  await tapElement(page, "nextButton");
  await waitState(page, (x) => x.level && x.level.level === 1 && x.visible.indexOf("fadePanel") < 0, "the next level");
  await tapElement(page, "menuButton");
  await waitState(page, (x) => x.screen === "menu", "the menu");
  await noFade(page);
  await tapElement(page, "settingsButton");
  await tapElement(page, "soundSwitch");
  await tapElement(page, "motionSwitch");
  s = await page.evaluate(() => scratchword.state());
  check(s.comfort.reducedMotion === false && s.prefs.sounds === 0, "the switches turn sound and reduced motion off");
  await tapElement(page, "settingsClose");
  const before = (await vibrations()).length;
  await openPack(page, 1);
  await playing();
  if (await wrong()) check((await vibrations()).length === before, "with the sound off nothing vibrates");

  // The player's choice is stored: after a reload the system's wish no longer turns it on.
  await waitStored(page);
  await page.reload();
  await waitReady(page);
  s = await page.evaluate(() => scratchword.state());
  check(s.comfort && s.comfort.reducedMotion === false, "the player's choice of motion outlives a reload");
  await context.close();
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-web-app-"));
  const srv = await startServer(dir);
  const browser = await launch();
  const m = { build: build.version };
  for (const [name, run] of [["install and offline", () => installAndOffline(browser, srv, m)],
                             ["slow first visit", () => slowFirstVisit(browser, srv, m)],
                             ["tabs and reloads", () => tabsAndReloads(browser, srv)],
                             ["quick copies", () => quickCopies(browser, srv)],
                             ["back button", () => backButton(browser, srv)],
                             ["notices in the player's language", () => noticesInLanguage(browser, srv)],
                             ["conventions", () => conventions(browser, srv)],
                             ["update", () => update(browser, dir)],
                             ["comfort and haptics", () => comfortAndHaptics(browser, srv)]]) {
    if (process.env.SW_WEB_ONLY && name.indexOf(process.env.SW_WEB_ONLY) < 0) continue; // one part, while working on it
    try {
      await run();
    } catch (e) {
      check(false, name + " ran to its end: " + e.message);
      if (process.env.SW_WEB_DEBUG) console.log(e.stack);
    }
    srv.proxy.setDown(false);
  }
  await browser.close();
  srv.stop();
  fs.rmSync(dir, { recursive: true, force: true }); // nothing of the run is left behind
  report(m, [
    [m.repeatVisitMenuBytes < 30 * 1024, "under 30 KB on the wire before the menu on a repeat visit"],
    [m.firstVisitMenuBytes <= 650e3, "at most 650 KB on the wire when the menu shows on a first visit (" +
     m.firstVisitMenuBytes + " B)"],
    [m.firstVisitBeforeMenuBytes <= 650e3, "at most 650 KB asked for before the menu on a first visit (" +
     m.firstVisitBeforeMenuBytes + " B)"],
    [m.slowMenuFloorMs && m.slowMenuMs <= 1.1 * m.slowMenuFloorMs,
     "the menu within 1.1x of its bytes' floor at 1.6 Mbps / 150 ms (" + m.slowMenuMs + " ms against " + m.slowMenuFloorMs + " ms)"],
    [m.repeatVisitMenuBytes === 0, "nothing on the wire before the menu on a repeat visit"],
    [m.slowFirstPaintMs !== null && m.slowFirstPaintMs < 1000, "something on screen within 1 s at 1.6 Mbps / 150 ms"],
  ]);
}
main();
