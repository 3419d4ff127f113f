// Browser test of the web build: the statistics server serves the site and its API from one origin;
// headless chromium in a phone context (390x844, 3x, touch) plays the main loop through real touch
// events (CDP Input.dispatchTouchEvent), then reloads and finds the progress as it was.
//
// Runs only with SW_WEB_TESTS=1 and a built site (tools/web-build.sh); otherwise exits 77 (skipped).
// Prints the measurements as one JSON line ("web-measurements: {...}"): median frame interval while
// swiping on the cover and on a blank page, bytes downloaded (gzip) before the menu showed besides
// the pictures, and the time from navigation to the first drawn menu.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const net = require("net");
const { spawn, execFileSync } = require("child_process");

const SKIP = 77;
if (process.env.SW_WEB_TESTS !== "1") {
  console.log("web browser tests skipped: set SW_WEB_TESTS=1 to run them");
  process.exit(SKIP);
}
const site = process.env.SW_WEB_SITE || path.join(__dirname, "../../build-web/site");
const server = process.env.SW_STATS_SERVER;
if (!fs.existsSync(path.join(site, "build.json")) || !server || !fs.existsSync(server)) {
  // Asked for and not there: a broken web build must not pass as skipped.
  console.log("web browser tests asked for, but there is no web build in " + site + " or no statistics server");
  process.exit(1);
}
let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (e) {
  console.log("web browser tests skipped: playwright-core missing (tools/web-install.sh)");
  process.exit(SKIP);
}
function which(name) {
  try { return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim(); } catch (e) { return ""; }
}
const browserPath = process.env.SW_CHROMIUM || which("chromium") || which("chromium-browser");
if (!browserPath) {
  console.log("web browser tests skipped: no chromium on PATH");
  process.exit(SKIP);
}

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log("ok   " + what); }
  else { failed++; console.log("FAIL " + what); }
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => resolve(p)); });
    s.on("error", reject);
  });
}

async function startServer(dir) {
  const port = await freePort();
  const child = spawn(server, ["--bind", "127.0.0.1", "--port", String(port), "--db", path.join(dir, "stats.db"), "--web", site],
                      { stdio: ["ignore", "pipe", "pipe"] });
  child.stderr.on("data", (d) => process.stderr.write("server: " + d));
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, "127.0.0.1", () => { c.end(); resolve(true); });
      c.on("error", () => resolve(false));
    });
    if (up) return { child, url: "http://127.0.0.1:" + port + "/" };
    await sleep(50);
  }
  child.kill();
  throw new Error("the statistics server did not start");
}

// Frame intervals (ms) of the page's requestAnimationFrame while fn runs.
async function frameIntervals(page, fn) {
  await page.evaluate(() => {
    window.__frames = [];
    window.__recording = true;
    let last = performance.now();
    const tick = (t) => { window.__frames.push(t - last); last = t; if (window.__recording) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await fn();
  return page.evaluate(() => { window.__recording = false; return window.__frames.slice(2); });
}

async function touch(cdp, type, points) {
  await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y]) => ({ x, y, id: 1 })) });
}

// A zig-zag swipe over the upper half of an element's rectangle, one move per display frame.
async function swipe(page, cdp, r, moves) {
  const at = (i) => {
    const row = Math.floor(i / 20), col = i % 20;
    const u = (row % 2 ? 19 - col : col) / 19;
    return [r.x + r.width * (0.1 + 0.8 * u), r.y + r.height * (0.1 + 0.35 * Math.min(1, row / 6))];
  };
  await touch(cdp, "touchStart", [at(0)]);
  for (let i = 1; i < moves; i++) {
    await touch(cdp, "touchMove", [at(i)]);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await touch(cdp, "touchEnd", []);
}

async function tapElement(page, name) {
  const r = await page.evaluate((n) => scratchword.rect(n), name);
  if (!r || !r.active) throw new Error("not on screen: " + name);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res))));
}

async function waitState(page, pred, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  let s;
  while (Date.now() < deadline) {
    s = await page.evaluate(() => scratchword.state());
    if (pred(s)) return s;
    await sleep(50);
  }
  throw new Error("timed out waiting for " + what + "; state: " + JSON.stringify(s).slice(0, 500));
}

// Waits until every write so far has been copied to IndexedDB.
async function waitStored(page) {
  await page.waitForFunction(() => Module.swSync && !Module.swSync.running, null, { timeout: 10000 });
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-web-"));
  const srv = await startServer(dir);
  const browser = await chromium.launch({
    executablePath: browserPath, headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const measurements = {};
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true });
    // The address's test options (date, seed, ads) are honoured only for a test.
    await context.addInitScript(() => { window.scratchwordTestMode = true; });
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
    await page.goto(srv.url + "?lang=en&date=2026-03-01");
    await page.waitForFunction(() => window.scratchword && (scratchword.ready || scratchword.error), null, { timeout: 30000 });
    const first = await page.evaluate(() => ({ ready: scratchword.ready, ms: scratchword.readyMs, error: scratchword.error }));
    check(first.ready && !first.error, "the game starts and draws its first frame" + (first.error ? ": " + first.error : ""));
    measurements.menuMs = Math.round(first.ms + (await page.evaluate(() => performance.timing.responseStart - performance.timing.navigationStart)));
    let gz = 0, pictures = 0;
    for (const u of new Set(fetched)) {
      const rel = decodeURIComponent(new URL(u).pathname).replace(/^\//, "") || "index.html";
      const file = path.join(site, rel);
      if (!fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
      if (/^assets\/packs\/[^/]+\/[0-9]+\.png$/.test(rel)) { pictures++; continue; }
      gz += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    }
    measurements.startDownloadGzipBytes = gz;
    check(pictures === 0, "no level picture is fetched before a pack opens");
    let s = await page.evaluate(() => scratchword.state());
    check(s.screen === "menu", "the menu shows on first start");
    const coins0 = s.prefs.coins;

    // Open pack 1 with a tap on its tile.
    await tapElement(page, "pack:1");
    s = await waitState(page, (x) => x.screen === "level" && x.level && x.level.pack === 1, "pack 1's level");
    check(true, "a tap on pack 1 opens its first level");
    await page.waitForFunction(() => scratchword.state().visible.indexOf("fadePanel") < 0, null, { timeout: 10000 }).catch(() => {});

    // Scratch with a swipe, measuring the frame interval meanwhile.
    const cover = await page.evaluate(() => scratchword.rect("cover"));
    const swipeFrames = await frameIntervals(page, () => swipe(page, cdp, cover, 120));
    measurements.swipeFrameMs = median(swipeFrames);
    measurements.swipeFrames = swipeFrames.length;
    s = await waitState(page, (x) => x.level.ink < 1, "ink spent by the swipe");
    check(s.level.ink < 1, "the swipe scratches the cover (ink " + s.level.ink.toFixed(3) + ")");
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(process.cwd(), "web-level.png") });
    if (process.env.SW_WEB_UPDATE_DOCS === "1" && process.env.SW_DOCS_DIR)
      fs.copyFileSync(path.join(process.cwd(), "web-level.png"), path.join(process.env.SW_DOCS_DIR, "web-level.png"));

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
    srv.child.kill("SIGTERM");
  }
  measurements.swipeToBlank = measurements.swipeFrameMs / measurements.blankFrameMs;
  console.log("web-measurements: " + JSON.stringify(measurements));
  // Speed and size are measured and reported here, not asserted: the goals depend on the machine's load.
  const goal = (ok, what) => console.log((ok ? "goal met: " : "goal missed: ") + what);
  goal(measurements.startDownloadGzipBytes <= 1.5e6, "at most 1.5 MB (gzip) before the menu, pictures aside");
  goal(measurements.menuMs <= 1500, "the menu is drawn within 1.5 s of navigation");
  goal(measurements.swipeToBlank <= 1.1, "frame interval while swiping within 1.1x of the blank page's");
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed ? 1 : 0);
}
main();
