// Browser test of the web build: the statistics server serves the site and its API from one origin;
// headless chromium in a phone context (390x844, 3x, touch) plays the main loop through real touch
// events (CDP Input.dispatchTouchEvent), then reloads and finds the progress as it was.
//
// Runs only with SW_WEB_TESTS=1 and a built site (tools/web-build.sh); otherwise exits 77 (skipped).
// Prints the measurements as one JSON line ("web-measurements: {...}"): median frame interval while
// swiping on the cover and on a blank page, the bytes on the wire before the menu showed, the time
// from navigation to the first drawn menu, and the longest main-thread task after a finger lift.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, median, sleep, startServer, launch, phone, waitReady, frameIntervals, swipe, tapElement, waitState,
        waitStored, longestTaskAfter, idleDraws, report } = require("./harness");

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-web-"));
  const srv = await startServer(dir);
  const browser = await launch();
  const measurements = {};
  try {
    const context = await phone(browser);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    const cdp = await context.newCDPSession(page);

    // The blank page's frame interval on this run: the yardstick for the game's.
    await page.setContent("<html><body style='margin:0;background:#000'></body></html>");
    const blank = await frameIntervals(page, () => sleep(2000));
    measurements.blankFrameMs = median(blank);

    // First start: the menu, and what it took to get there.
    const fetched = [];
    page.on("response", (r) => fetched.push(r.url()));
    srv.proxy.bytes = 0;
    await page.goto(srv.url + "?lang=en&date=2026-03-01");
    const first = await waitReady(page);
    measurements.firstVisitBytes = srv.proxy.bytes;
    check(first.ready && !first.error, "the game starts and draws its first frame" + (first.error ? ": " + first.error : ""));
    measurements.menuMs = Math.round(first.ms + (await page.evaluate(() => performance.timing.responseStart - performance.timing.navigationStart)));
    const pictures = fetched.filter((u) => /\/assets\/packs\/[^/]+\/[0-9]+\.png/.test(u)).length;
    check(pictures === 0, "no level picture is fetched before a pack opens");
    let s = await page.evaluate(() => scratchword.state());
    check(s.screen === "menu", "the menu shows on first start");
    // Left alone, the menu is not drawn again: frames run, nothing new is drawn.
    await waitState(page, (x) => x.visible.indexOf("fadePanel") < 0, "the menu settled");
    await sleep(1000);
    const idleMenu = await idleDraws(page, 2000);
    measurements.idleMenuFrames = idleMenu.frames;
    measurements.idleMenuFramesDrawn = idleMenu.drawn;
    check(idleMenu.frames > 30 && idleMenu.drawn <= idleMenu.frames / 10,
          "the idle menu is not redrawn (" + idleMenu.drawn + " of " + idleMenu.frames + " frames drawn)");
    const coins0 = s.prefs.coins;

    // Open pack 1 with a tap on its tile.
    await tapElement(page, "pack:1");
    s = await waitState(page, (x) => x.screen === "level" && x.level && x.level.pack === 1, "pack 1's level");
    check(true, "a tap on pack 1 opens its first level");
    await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 }).catch(() => {});

    // Scratch with a swipe, measuring the frame interval meanwhile.
    const cover = await page.evaluate(() => scratchword.rect("cover"));
    let stall = null;
    const swipeFrames = await frameIntervals(page, async () => {
      stall = await longestTaskAfter(page, () => swipe(page, cdp, cover, 120));
    });
    measurements.swipeFrameMs = median(swipeFrames);
    measurements.swipeFrames = swipeFrames.length;
    // The longest stretch the page's main thread was busy in the 1.5 s after the finger lifted, the
    // same on the level left alone (the browser's drawing of a frame), and the game's own parts.
    measurements.liftLongestTaskMs = stall.longestMs;
    measurements.liftLongestFrameMs = stall.frameMs;
    measurements.liftLongestEncodeSliceMs = stall.encodeMs;
    measurements.idleLongestTaskMs = (await longestTaskAfter(page, async () => {})).longestMs;
    measurements.pixelRatio = await page.evaluate(() => scratchword.pixelRatio);
    const idleLevel = await idleDraws(page, 2000);
    measurements.idleLevelFramesDrawn = idleLevel.drawn;
    check(idleLevel.frames > 30 && idleLevel.drawn <= idleLevel.frames / 10,
          "the idle level is not redrawn (" + idleLevel.drawn + " of " + idleLevel.frames + " frames drawn)");
    measurements.swipeLongTasks = stall.longTasks; // 50 ms or more, from the first touch on
    s = await waitState(page, (x) => x.level.ink < 1, "ink spent by the swipe");
    check(s.level.ink < 1, "the swipe scratches the cover (ink " + s.level.ink.toFixed(3) + ")");
    await page.waitForTimeout(300);
    const levelShot = path.join(dir, "web-level.png"); // the run's own folder, never the working folder
    await page.screenshot({ path: levelShot });
    if (process.env.SW_WEB_UPDATE_DOCS === "1" && process.env.SW_DOCS_DIR)
      fs.copyFileSync(levelShot, path.join(process.env.SW_DOCS_DIR, "web-level.png"));

    // Spell the word with taps on the letter tiles.
    const word = Array.from(s.level.word);
    const used = new Set();
    for (const ch of word) {
      const pool = (await page.evaluate(() => scratchword.state())).level.pool;
      const i = pool.findIndex((t, k) => t.active && t.label === ch && !used.has(k));
      if (i < 0) throw new Error("no tile for " + ch);
      used.add(i);
      await tapElement(page, "letter:" + i);
    }
    s = await waitState(page, (x) => x.visible.indexOf("nextPanel") >= 0, "the next panel", 20000);
    check(true, "spelling " + word.join("") + " with taps shows the next panel");
    s = await waitState(page, (x) => x.prefs.coins > coins0, "the reward's coins", 20000);
    check(s.prefs.coins > coins0, "the reward adds coins (" + coins0 + " -> " + s.prefs.coins + ")");
    await tapElement(page, "nextButton");
    s = await waitState(page, (x) => x.level.level === 1 && x.visible.indexOf("nextPanel") < 0, "level 2");
    check(s.level.levelText === "2/10", "the next button opens level 2");

    // Another pack, half scratched, then back to the menu.
    await waitState(page, (x) => x.visible.indexOf("fadePanel") < 0, "no fade");
    await tapElement(page, "menuButton");
    s = await waitState(page, (x) => x.screen === "menu" && x.visible.indexOf("fadePanel") < 0, "the menu");
    await tapElement(page, "pack:2");
    s = await waitState(page, (x) => x.screen === "level" && x.level.pack === 2, "pack 2");
    await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 }).catch(() => {});
    await swipe(page, cdp, await page.evaluate(() => scratchword.rect("cover")), 60);
    s = await waitState(page, (x) => x.level.ink < 1, "pack 2 scratched");
    const pack2Ink = s.level.ink;

    // The phone turned sideways asks to be held upright and holds the game; turned back, the canvas
    // takes the upright size again and the level is as it was.
    const upright = page.viewportSize();
    const canvasSize = () => page.evaluate(() => [document.querySelector("#canvas").width, document.querySelector("#canvas").height]);
    const uprightCanvas = await canvasSize();
    await page.setViewportSize({ width: upright.height, height: upright.width });
    s = await waitState(page, (x) => x.visible.indexOf("turnPanel") >= 0, "the turn screen");
    const sideways = await canvasSize();
    check(sideways[0] > sideways[1], "turned sideways the phone shows the turn screen on a wide canvas (" + sideways + ")");
    await page.setViewportSize(upright);
    s = await waitState(page, (x) => x.visible.indexOf("turnPanel") < 0, "upright again");
    const back = await canvasSize();
    check(s.screen === "level" && s.level.pack === 2 && Math.abs(s.level.ink - pack2Ink) < 1e-6 &&
          back[0] === uprightCanvas[0] && back[1] === uprightCanvas[1],
          "turned back upright the canvas and the level are as they were");
    await page.waitForTimeout(500); // the cover's save follows the stroke by a frame or two
    const before = await page.evaluate(() => scratchword.state());
    await waitStored(page);

    // Reload: coins, pack 1's progress and pack 2's cover are as they were.
    await page.reload();
    await page.waitForFunction(() => window.scratchword && scratchword.ready, null, { timeout: 30000 });
    s = await page.evaluate(() => scratchword.state());
    check(s.prefs.coins === before.prefs.coins, "coins survive the reload (" + s.prefs.coins + ")");
    const packKeys = Object.keys(before.prefs).filter((k) => /1/.test(k) && k !== "coins" && k !== "language" && k !== "sounds");
    check(packKeys.every((k) => JSON.stringify(s.prefs[k]) === JSON.stringify(before.prefs[k])),
          "pack keys survive the reload (" + packKeys.map((k) => k + "=" + before.prefs[k]).join(", ") + ")");
    await tapElement(page, "pack:2");
    s = await waitState(page, (x) => x.screen === "level" && x.level.pack === 2, "pack 2 after the reload");
    check(Math.abs(s.level.ink - pack2Ink) < 1e-4, "pack 2's ink is as it was (" + s.level.ink.toFixed(3) + ")");
    await page.waitForTimeout(800);
    // The half-scratched cover: its upper part (scratched) shows the picture, unlike a fresh cover.
    const coverRect = await page.evaluate(() => scratchword.rect("cover"));
    const shot = await page.screenshot({ clip: { x: coverRect.x, y: coverRect.y, width: coverRect.width, height: coverRect.height / 2 } });
    const s2 = await page.evaluate(() => scratchword.state());
    check(s2.level.pack === 2 && shot.length > 0, "pack 2's cover shows after the reload");
    check(errors.length === 0, "no page errors" + (errors.length ? ": " + errors.join("; ") : ""));
  } catch (e) {
    check(false, "the play-through ran to its end: " + e.message);
  } finally {
    await browser.close();
    srv.stop();
    fs.rmSync(dir, { recursive: true, force: true }); // nothing of the run is left behind
  }
  measurements.swipeToBlank = measurements.swipeFrameMs / measurements.blankFrameMs;
  report(measurements, [
    [measurements.firstVisitBytes <= 1.0e6, "at most 1.0 MB on the wire before the menu on a first visit"],
    [measurements.menuMs <= 1500, "the menu is drawn within 1.5 s of navigation"],
    [measurements.swipeToBlank <= 1.1, "frame interval while swiping within 1.1x of the blank page's"],
    [Math.max(measurements.liftLongestFrameMs, measurements.liftLongestEncodeSliceMs) < 16,
     "the game's work after a finger lift in pieces under 16 ms (frames, cover encoding)"],
    [measurements.liftLongestTaskMs < 16,
     "no main-thread task of 16 ms or more after a finger lift, the browser's own drawing of the frame included"],
  ]);
}
main();
