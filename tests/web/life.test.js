// Browser tests of a player's long life with the web build: memory that stays flat over strokes and
// levels, durable storage asked for, a quiet console (no log lines, never the answer, no pixel
// read-back at a stroke's end, one pack of missing pictures offline without a line per picture),
// the game played by keyboard alone through the page's accessible buttons, an honest word after a
// share, and one deal of a level's letters however often it opens. Same environment as play.test.js
// (SW_WEB_TESTS=1, a built site, chromium).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, sleep, startServer, launch, phone, waitReady, swipe, tapElement, waitState, waitStored, report } =
  require("./harness");

const noFade = (page) => waitState(page, (x) => x.visible.indexOf("fadePanel") < 0, "no fade");
const state = (page) => page.evaluate(() => scratchword.state());

async function openPack(page, pack) {
  await noFade(page);
  await tapElement(page, "pack:" + pack);
  await waitState(page, (x) => x.screen === "level" && x.level && x.level.pack === pack, "pack " + pack);
  await noFade(page);
}

// Spells the level's word on the keyboard and waits for the level's end.
async function solve(page) {
  const level = (await state(page)).level;
  const filled = async () => (await state(page)).level.slots.filter((x) => x.filled).length;
  // A key before the level runs (its picture still coming) places nothing: it is typed again.
  for (const ch of Array.from(level.word)) {
    const before = await filled();
    for (let tries = 0; tries < 20 && (await filled()) === before; tries++) {
      await page.keyboard.type(ch.toLowerCase());
      await sleep(tries ? 400 : 100);
    }
  }
  return waitState(page, (x) => x.visible.indexOf("nextPanel") >= 0 || x.visible.indexOf("winPanel") >= 0,
                   "the end of level " + (level.level + 1) + " of pack " + level.pack, 20000);
}

// JS heap and array buffers after a full garbage collection, in bytes.
async function heap(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  await sleep(100);
  await cdp.send("HeapProfiler.collectGarbage");
  const u = await cdp.send("Runtime.getHeapUsage");
  return { js: u.usedSize, buffers: u.backingStorageSize || 0, all: u.usedSize + (u.backingStorageSize || 0) };
}
const mb = (b) => Math.round(b / 1e4) / 100;

// The game's log lines, the answer and the cover's read-back never reach a player's console.
function watchConsole(page) {
  const lines = [];
  page.on("console", (m) => lines.push({ type: m.type(), text: m.text() }));
  return lines;
}

async function longSession(browser, srv, m) {
  const context = await phone(browser, true);
  await context.addInitScript(() => {
    window.__persist = 0;
    if (navigator.storage) {
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => { window.__persist++; return Promise.resolve(false); };
    }
    window.__readPixels = 0;
    const read = WebGLRenderingContext.prototype.readPixels;
    WebGLRenderingContext.prototype.readPixels = function (...a) { window.__readPixels++; return read.apply(this, a); };
  });
  const page = await context.newPage();
  const lines = watchConsole(page);
  const cdp = await context.newCDPSession(page);
  await page.goto(srv.url + "?lang=en&ads=none");
  await waitReady(page);
  await openPack(page, 1);
  const word = (await state(page)).level.word;

  // Strokes on one level: each ends in a commit of the cover; what a commit wrote must not stay.
  const cover = await page.evaluate(() => scratchword.rect("cover"));
  const at0 = await heap(cdp);
  for (let i = 0; i < 12; i++) {
    await swipe(page, cdp, { ...cover, y: cover.y + (i % 6) * cover.height / 8 }, 20);
    await sleep(150);
  }
  await waitStored(page);
  await sleep(500);
  const at12 = await heap(cdp);
  m.strokeBuffersMb = [mb(at0.buffers), mb(at12.buffers)];
  check(at12.buffers - at0.buffers <= 2e6, "12 strokes keep at most 2 MB of buffers (" + m.strokeBuffersMb.join(" -> ") + " MB)");
  check((await page.evaluate(() => window.__readPixels)) === 0, "no pixels are read back from WebGL at the strokes' ends");

  // Thirty levels (packs 1 to 3): the page's memory after the last within 1.5x of after the first.
  let first = null;
  for (let n = 1; n <= 30; n++) {
    const s = await solve(page);
    if (n === 1) {
      await waitStored(page);
      first = await heap(cdp);
      check((await page.evaluate(() => window.__persist)) >= 1, "durable storage is asked for after the first solved level");
    }
    if (s.visible.indexOf("nextPanel") >= 0) {
      await tapElement(page, "nextButton");
      await waitState(page, (x) => x.visible.indexOf("nextPanel") < 0 && x.level && x.level.word, "the next level");
      await noFade(page);
    } else if (n < 30) {
      await tapElement(page, "winButton");
      await waitState(page, (x) => x.screen === "menu" && x.visible.indexOf("winPanel") < 0, "the menu after the pack");
      await openPack(page, s.level.pack + 1);
    }
  }
  await waitStored(page);
  await sleep(500);
  const last = await heap(cdp);
  m.levelMemoryMb = [mb(first.all), mb(last.all)];
  m.levelBuffersMb = [mb(first.buffers), mb(last.buffers)];
  check(last.all <= 1.5 * first.all, "after 30 levels the page's memory is within 1.5x of after 1 (" + m.levelMemoryMb.join(" -> ") + " MB)");

  // Refused, the settings say so in the player's language.
  await tapElement(page, "winButton"); // the thirtieth level ends pack 3
  await waitState(page, (x) => x.screen === "menu" && x.visible.indexOf("winPanel") < 0, "the menu");
  await noFade(page);
  await tapElement(page, "settingsButton");
  await sleep(600);
  const note = await page.evaluate(() => ({ shown: getComputedStyle(document.getElementById("storageNote")).display !== "none",
                                             text: document.getElementById("storageNote").textContent }));
  check(note.shown && /refused to keep your progress/.test(note.text), "the settings say the browser refused durable storage (" + note.text.trim() + ")");
  await tapElement(page, "settingsClose");
  await sleep(400);
  check(!(await page.evaluate(() => getComputedStyle(document.getElementById("storageNote")).display !== "none")),
        "the note goes with the settings");

  const game = lines.filter((l) => !/GL Driver Message/.test(l.text)); // headless chromium's own compositor read-back
  const answer = new RegExp("\\b" + word + "\\b|solved|Handle[A-Z]", "i");
  check(!game.some((l) => answer.test(l.text)), "the console never shows the answer, a solved level or the ad kit's chatter");
  check(game.filter((l) => l.type === "warning" || l.type === "error").length === 0,
        "a release build writes no warnings or errors over a long session (" + game.map((l) => l.text).slice(0, 3).join(" | ") + ")");
  m.consoleLines = game.length;
  await context.close();
}

// Offline, a pack never opened: its pictures are not asked for one by one, and nothing is logged
// for each.
async function offlinePictures(browser, srv, m) {
  const context = await phone(browser, true);
  const page = await context.newPage();
  const lines = watchConsole(page);
  const asked = [];
  page.on("request", (r) => { if (/\/assets\/packs\//.test(r.url())) asked.push(r.url()); });
  await page.goto(srv.url + "?lang=en");
  await waitReady(page);
  await page.waitForFunction(() => scratchword.offlineReady === true, null, { timeout: 30000 });
  await context.setOffline(true);
  await noFade(page);
  await tapElement(page, "pack:2");
  await page.waitForFunction(() => getComputedStyle(document.getElementById("offline")).display !== "none", null, { timeout: 15000 });
  m.offlinePictureRequests = asked.length;
  const noisy = lines.filter((l) => (l.type === "warning" || l.type === "error") && !/GL Driver Message/.test(l.text));
  check(asked.length <= 1 && noisy.length <= 1,
        "offline, a pack's missing pictures cost at most one request and one console line (" + asked.length + " requests, " +
        noisy.length + " lines" + (noisy.length ? ": " + noisy.map((l) => l.text).join(" | ").slice(0, 300) : "") + ")");
  await context.setOffline(false);
  await context.close();
}

// Presses Tab until the focused control satisfies want; its name and label.
async function tabTo(page, want, what) {
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press("Tab");
    const f = await page.evaluate(() => {
      const e = document.activeElement;
      return e && e.parentElement && e.parentElement.id === "controls" ? { name: e.dataset.name, label: e.getAttribute("aria-label") } : null;
    });
    if (f && want(f)) return f;
  }
  throw new Error("Tab never reached " + what);
}

async function keyboardOnly(browser, srv, m) {
  const context = await phone(browser, true, { isMobile: false, hasTouch: false });
  const page = await context.newPage();
  await page.goto(srv.url + "?lang=en");
  await waitReady(page);
  await noFade(page);
  const menu = await page.evaluate(() => scratchword.controls());
  check(menu.some((c) => /^Pack 1, /.test(c.label)) && menu.some((c) => /locked/.test(c.label)) &&
        menu.some((c) => c.label === "Settings"),
        "the menu's controls are buttons named in the player's language (" + menu.slice(0, 3).map((c) => c.label).join("; ") + ")");
  await tabTo(page, (f) => f.name === "pack:1", "pack 1");
  await page.keyboard.press("Enter");
  await waitState(page, (x) => x.screen === "level" && x.level && x.level.pack === 1, "pack 1 by keyboard");
  await noFade(page);
  const s = await state(page);
  for (const ch of Array.from(s.level.word)) {
    const filled = (await state(page)).level.slots.filter((x) => x.filled).length;
    // A press before the level runs (its picture still coming) places nothing: it is pressed again.
    let tile = null;
    for (let tries = 0; tries < 10; tries++) {
      tile = await tabTo(page, (f) => /^letter:/.test(f.name) && f.label === "Letter, " + ch, "a tile " + ch);
      await page.keyboard.press(filled % 2 ? "Space" : "Enter");
      const placed = await waitState(page, (x) => x.level.slots.filter((y) => y.filled).length > filled,
                                     "the letter " + ch, 1500).catch(() => null);
      if (placed) break;
    }
    check((await state(page)).level.slots.filter((x) => x.filled).length > filled,
          "the letter " + ch + " placed by keyboard (" + (tile && tile.name) + ")");
  }
  const end = await waitState(page, (x) => x.visible.indexOf("nextPanel") >= 0, "the level solved by keyboard", 20000);
  check(end.prefs.pack1 >= 1, "Tab and Enter alone open a pack, place the letters and solve the level (" + s.level.word + ")");
  const slots = (await page.evaluate(() => scratchword.controls())).filter((c) => /^slot:/.test(c.name));
  m.keyboardSlotLabel = slots.length ? slots[0].label : null;
  await context.close();
}

// The share sheet's answer decides what the panel says: shared, nothing after a cancel, and the
// download with the clipboard when the sheet fails.
async function honestShare(browser, srv) {
  const context = await phone(browser, true);
  await context.addInitScript(() => {
    window.__answers = ["AbortError", "ok", "NotAllowedError"];
    navigator.canShare = (d) => !!(d && d.files);
    navigator.share = (d) => {
      window.__card = d.files[0];
      const a = window.__answers.shift();
      return a === "ok" ? Promise.resolve() : Promise.reject(new DOMException("no", a));
    };
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.resolve() } });
  });
  const page = await context.newPage();
  await page.goto(srv.url + "?lang=en");
  await waitReady(page);
  await openPack(page, 1);
  await solve(page);
  await noFade(page);
  const said = async () => {
    await tapElement(page, "shareButton");
    await sleep(600);
    return (await state(page)).share.said;
  };
  const cancelled = await said();
  const shared = await said();
  const failed = await said();
  check(cancelled === "" && shared === "Card shared" && /^Card saved: scratchword-1-1\.png · Text copied$/.test(failed),
        "a share says what happened: nothing when cancelled, \"shared\", else saved and copied (" +
        JSON.stringify([cancelled, shared, failed]) + ")");
  // The card's texts are drawn into it: the name over the picture; the pack and level, the ink, the
  // coins' count in the band. Each text's rows hold the soft edges of type (many shades), where a
  // flat fill, a bar or a hard-edged coin holds a few.
  const shades = await page.evaluate(async () => {
    const image = await createImageBitmap(window.__card);
    const c = document.createElement("canvas");
    c.width = image.width;
    c.height = image.height;
    const ctx = c.getContext("2d");
    ctx.drawImage(image, 0, 0);
    const H = image.height;
    const rows = { name: [8, 72], title: [H - 212, H - 160], ink: [H - 156, H - 118], coins: [H - 66, H - 22] };
    const out = {};
    for (const [name, [top, bottom]] of Object.entries(rows)) {
      const px = ctx.getImageData(0, top, image.width, bottom - top).data;
      const seen = new Set();
      for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      out[name] = seen.size;
    }
    return out;
  });
  if (process.env.SW_WEB_CARD) // where to keep the card, to look at it
    fs.writeFileSync(process.env.SW_WEB_CARD, Buffer.from(await page.evaluate(async () =>
      Array.from(new Uint8Array(await window.__card.arrayBuffer())))));
  check(Object.values(shades).every((n) => n >= 12),
        "the share card carries its texts: the name, the pack and level, the ink, the coins (shades per row " +
        JSON.stringify(shades) + ")");
  await context.close();
}

// One deal per level: pack 1's first level shows the same pool when it is left and opened again,
// after a reload, and in a new tab with another seed of the game's random source (re-opening a level
// must never reveal which letters are the word's).
async function oneDeal(browser, srv) {
  const pool = async (page) => (await state(page)).level.pool.map((t) => t.label).join("");
  const deals = [];
  for (const seed of [1, 987654]) {
    const context = await phone(browser, true);
    const page = await context.newPage();
    await page.goto(srv.url + "?lang=en&date=2026-03-01&seed=" + seed);
    await waitReady(page);
    await openPack(page, 1);
    deals.push(await pool(page));
    await tapElement(page, "menuButton");
    await waitState(page, (x) => x.screen === "menu", "the menu");
    await openPack(page, 1);
    deals.push(await pool(page));
    await page.reload();
    await waitReady(page);
    await openPack(page, 1);
    deals.push(await pool(page));
    await context.close();
  }
  check(deals[0].length === 10 && deals.every((d) => d === deals[0]),
        "a level left, reloaded and opened with another seed deals one pool (" + deals.join(", ") + ")");
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-web-life-"));
  const srv = await startServer(dir);
  const browser = await launch();
  const m = {};
  for (const [name, run] of [["long session", () => longSession(browser, srv, m)],
                             ["offline pictures", () => offlinePictures(browser, srv, m)],
                             ["keyboard only", () => keyboardOnly(browser, srv, m)],
                             ["honest share", () => honestShare(browser, srv)],
                             ["one deal", () => oneDeal(browser, srv)]]) {
    if (process.env.SW_WEB_ONLY && name.indexOf(process.env.SW_WEB_ONLY) < 0) continue; // one part, while working on it
    try {
      await run();
    } catch (e) {
      check(false, name + " ran to its end: " + e.message);
      if (process.env.SW_WEB_DEBUG) console.log(e.stack);
    }
  }
  await browser.close();
  srv.stop();
  fs.rmSync(dir, { recursive: true, force: true }); // nothing of the run is left behind
  report(m, []);
}
main();
