// What the browser tests share: the environment checks (skip unless SW_WEB_TESTS=1), the statistics
// server serving the site on a loopback port behind a byte-counting proxy that can also play a dead
// network, the browser, touch input through CDP, and waiting on the game's automation snapshot.
"use strict";
const fs = require("fs");
const path = require("path");
const net = require("net");
const { spawn, execFileSync } = require("child_process");

const SKIP = 77;
if (process.env.SW_WEB_TESTS !== "1") {
  console.log("web browser tests skipped: set SW_WEB_TESTS=1 to run them");
  process.exit(SKIP);
}
// The web build's hashed names and sizes.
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

const counts = { passed: 0, failed: 0 };
function check(ok, what) {
  if (ok) { counts.passed++; console.log("ok   " + what); }
  else { counts.failed++; console.log("FAIL " + what); }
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

// A loopback proxy in front of the server: counts the bytes the server sends (what a phone would
// download, whatever the page, the service worker or the HTTP cache asked for) and, while down, drops
// every connection as a dead network would.
function startProxy(targetPort) {
  const proxy = { bytes: 0, down: false, sockets: new Set() };
  const s = net.createServer((client) => {
    if (proxy.down) { client.destroy(); return; }
    const upstream = net.connect(targetPort, "127.0.0.1");
    proxy.sockets.add(client);
    proxy.sockets.add(upstream);
    upstream.on("data", (d) => { proxy.bytes += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); proxy.sockets.delete(client); proxy.sockets.delete(upstream); };
    client.on("error", end); upstream.on("error", end); client.on("close", end); upstream.on("close", end);
  });
  proxy.setDown = (down) => {
    proxy.down = down;
    if (down) for (const sock of proxy.sockets) sock.destroy();
  };
  proxy.close = () => { proxy.setDown(true); s.close(); };
  return new Promise((resolve) => s.listen(0, "127.0.0.1", () => { proxy.port = s.address().port; resolve(proxy); }));
}

async function startServer(dir, siteDir = site, extra = []) {
  const port = await freePort();
  const child = spawn(server, ["--bind", "127.0.0.1", "--port", String(port), "--db", path.join(dir, "stats.db"), "--web", siteDir, ...extra],
                      { stdio: ["ignore", "pipe", "pipe"] });
  child.stderr.on("data", (d) => process.stderr.write("server: " + d));
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, "127.0.0.1", () => { c.end(); resolve(true); });
      c.on("error", () => resolve(false));
    });
    if (up) {
      const proxy = await startProxy(port);
      const stop = () => { proxy.close(); child.kill("SIGTERM"); };
      return { child, proxy, stop, url: "http://127.0.0.1:" + proxy.port + "/" };
    }
    await sleep(50);
  }
  child.kill();
  throw new Error("the statistics server did not start");
}

function launch() {
  return chromium.launch({
    executablePath: browserPath, headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// A phone: 390x844 CSS pixels at 3x, touch. testMode: the address's test options are honoured;
// more: further context options (a locale).
async function phone(browser, testMode = true, more = {}) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                             isMobile: true, hasTouch: true, ...more });
  if (testMode) await context.addInitScript(() => { window.scratchwordTestMode = true; });
  // Times every animation-frame callback: the game's frame (input, scratching, saves, drawing calls).
  await context.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frameWork = [];
    window.requestAnimationFrame = (f) => raf((t) => {
      const a = performance.now();
      try { f(t); } finally { window.__frameWork.push([a, performance.now() - a]); }
    });
  });
  return context;
}

async function waitReady(page, timeout = 30000) {
  await page.waitForFunction(() => window.scratchword && (scratchword.ready || scratchword.error), null, { timeout });
  return page.evaluate(() => ({ ready: scratchword.ready, error: scratchword.error, ms: scratchword.readyMs }));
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

// Runs fn (which ends with a finger lift), then watches the page's main thread for 1.5 s: a chain
// of message tasks notes the longest gap between two of them, which is the longest task that ran,
// the browser's own drawing included (longestMs); the longest game frame (frameMs) and the longest
// slice of the cover encoder (encodeMs) are the game's own part of it. Long tasks (50 ms and more) are
// counted by the browser's own observer.
async function longestTaskAfter(page, fn) {
  await page.evaluate(() => {
    const w = window.__stall = { longTasks: 0, gaps: [], on: true };
    try {
      w.observer = new PerformanceObserver((list) => { w.longTasks += list.getEntries().length; });
      w.observer.observe({ type: "longtask" });
    } catch (e) { /* no long-task timing here */ }
    const ch = new MessageChannel();
    let last = performance.now();
    ch.port1.onmessage = () => {
      const now = performance.now();
      w.gaps.push([last, now - last]);
      last = now;
      if (w.on) ch.port2.postMessage(0);
    };
    ch.port2.postMessage(0);
  });
  await fn();
  const from = await page.evaluate(() => performance.now());
  await sleep(1500);
  return page.evaluate((t0) => {
    const w = window.__stall;
    w.on = false;
    if (w.observer) w.observer.disconnect();
    // Every task that was still running when the lift had been delivered, or began after it.
    const after = (xs) => Math.round(xs.reduce((m, [t, g]) => (t + g >= t0 && g > m ? g : m), 0) * 10) / 10;
    const covers = window.Module && Module.swCovers;
    return { longestMs: after(w.gaps), frameMs: after(window.__frameWork || []),
             encodeMs: covers ? Math.round(covers.longestSliceMs * 10) / 10 : null, longTasks: w.longTasks };
  }, from);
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
  throw new Error("timed out waiting for " + what + "; state: " + JSON.stringify(s).slice(0, 2000));
}

// Waits until every write so far has been copied to IndexedDB.
async function waitStored(page) {
  await page.waitForFunction(() => Module.swSync && !Module.swSync.running, null, { timeout: 10000 });
}

// Frames rendered and frames actually drawn while the page is left alone for ms.
async function idleDraws(page, ms) {
  const frames = () => page.evaluate(() => [0, 1].map((d) => Module.ccall("sw_frames", "number", ["number"], [d])));
  const a = await frames();
  await sleep(ms);
  const b = await frames();
  return { frames: b[0] - a[0], drawn: b[1] - a[1] };
}

function report(measurements, goals) {
  console.log("web-measurements: " + JSON.stringify(measurements));
  // Speed and size are measured and reported, not asserted: the goals depend on the machine's load.
  for (const [ok, what] of goals) console.log((ok ? "goal met: " : "goal missed: ") + what);
  console.log(counts.passed + " passed, " + counts.failed + " failed");
  process.exit(counts.failed ? 1 : 0);
}

module.exports = { site, server, check, counts, median, sleep, startServer, launch, phone, waitReady, frameIntervals, touch,
                   swipe, tapElement, waitState, waitStored, longestTaskAfter, idleDraws, report, build: JSON.parse(fs.readFileSync(path.join(site, "build.json"), "utf8")) };
