// The ops page in chromium against the real statistics server: with the token every plot is drawn
// (a canvas each), the console stays quiet, the table's figures are the database's, the token is
// kept for the tab, a CSV comes down per plot; without the token (or with a wrong one) the API says
// 401 and no data.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const http = require("http");
const { spawn, execFileSync } = require("child_process");

const SKIP = 77;
if (process.env.SW_WEB_TESTS !== "1") {
  console.log("ops page test skipped: set SW_WEB_TESTS=1 to run it");
  process.exit(SKIP);
}
const server = process.env.SW_STATS_SERVER;
if (!server || !fs.existsSync(server)) {
  console.log("ops page test asked for, but there is no statistics server");
  process.exit(1);
}
let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (e) {
  console.log("ops page test skipped: playwright-core missing (tools/web-install.sh)");
  process.exit(SKIP);
}
const which = (name) => { try { return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim(); } catch (e) { return ""; } };
const browserPath = process.env.SW_CHROMIUM || which("chromium") || which("chromium-browser");
if (!browserPath) {
  console.log("ops page test skipped: no chromium on PATH");
  process.exit(SKIP);
}

const root = path.join(__dirname, "../..");
const counts = { passed: 0, failed: 0 };
function check(ok, what) {
  if (ok) { counts.passed++; console.log("ok   " + what); } else { counts.failed++; console.log("FAIL " + what); }
}

function request(port, method, p, headers = {}, body = "") {
  return new Promise((resolve, reject) => {
    const r = http.request({ host: "127.0.0.1", port, method, path: p, headers }, (res) => {
      let data = "";
      res.setEncoding("utf8");
      res.on("data", (c) => (data += c));
      res.on("end", () => resolve({ status: res.statusCode, body: data }));
    });
    r.on("error", reject);
    r.end(body);
  });
}

// The same median as the server's: linear inside the band that holds the middle report.
function median(bands) {
  const total = bands.reduce((s, n) => s + n, 0);
  if (!total) return null;
  let before = 0;
  for (let b = 0; b < 10; ++b) {
    if (bands[b] > 0 && before + bands[b] >= total / 2) return Math.round((10 * b + (10 * (total / 2 - before)) / bands[b]) * 10) / 10;
    before += bands[b];
  }
  return 100;
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-ops-"));
  const token = "ops-test-" + Math.random().toString(36).slice(2) + "-0123456789";
  const tokenFile = path.join(dir, "token");
  fs.writeFileSync(tokenFile, token + "\n", { mode: 0o600 });
  const db = path.join(dir, "stats.sqlite");
  const child = spawn(server, ["--port", "0", "--db", db, "--ops-token-file", tokenFile, "--packs",
    path.join(root, "assets/packs.json"), "--report-rate", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (c) => { out += c; const m = out.match(/listening on [^ ]*:(\d+)/); if (m) resolve(Number(m[1])); });
    child.on("exit", () => reject(new Error("the server stopped")));
  });
  let browser;
  try {
    // A crowd on a few levels of two packs, thinning out level by level.
    const form = { "Content-Type": "application/x-www-form-urlencoded" };
    for (const pack of [1, 2])
      for (let level = 1; level <= 6; ++level)
        for (let k = 0; k < 14 - 2 * level; ++k)
          await request(port, "POST", "/pictures/set_params.php", form,
            `pack=${pack}&level=${level}&percent=${(k * 37 + level * 11 + pack * 5) % 101}`);

    for (const auth of [undefined, "Bearer wrong-" + token, "Bearer " + token.slice(0, -1)]) {
      const r = await request(port, "GET", "/ops/api/levels", auth ? { Authorization: auth } : {});
      check(r.status === 401 && !r.body.includes("levels") && !r.body.includes("bands"),
        "api/levels " + (auth ? "with a wrong token" : "without a token") + ": 401, no data (" + r.status + ")");
    }

    browser = await chromium.launch({ executablePath: browserPath, headless: true,
      args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync"] });
    const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, acceptDownloads: true });
    const page = await context.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${port}/ops/`);
    await page.waitForSelector("#login:not([hidden])");
    check(await page.locator("#plots").isHidden(), "without a token the page asks for it and shows nothing");
    await page.fill("#token", "not-the-token-at-all");
    await page.click("#login button");
    await page.waitForFunction(() => document.getElementById("loginError").textContent !== "");
    check(await page.locator("#plots").isHidden(), "a wrong token is refused");
    errors.length = 0; // the refused token's two 401s are the browser's own lines
    await page.fill("#token", token);
    await page.click("#login button");
    await page.waitForSelector("#plots:not([hidden])");
    const plots = ["perMinute", "byLevel", "funnel", "planned"];
    for (const id of plots) {
      await page.waitForSelector(`#${id} canvas`, { timeout: 10000 }).catch(() => {});
      check(await page.locator(`#${id} canvas`).count() === 1, "plot drawn: " + id);
    }

    // The table against the database.
    const rows = JSON.parse(execFileSync("python3", ["-c",
      "import json,sqlite3,sys; c=sqlite3.connect(sys.argv[1]);" +
      "print(json.dumps(c.execute('SELECT pack,level,count,b0,b1,b2,b3,b4,b5,b6,b7,b8,b9 FROM level_totals ORDER BY pack,level').fetchall()))",
      db], { encoding: "utf8" }));
    const table = await page.$$eval("#levels tbody tr", (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    let same = rows.length === 12;
    for (const r of rows) {
      const t = table.find((c) => c[0] === String(r[0]) && c[1] === String(r[1]));
      const bands = r.slice(3);
      const ok = t && t[2] === String(r[2]) && t[7] === bands.join(" ") && t[3] === String(median(bands));
      if (!ok) console.log("  table " + JSON.stringify(t) + " database " + JSON.stringify(r));
      same = same && !!ok;
    }
    check(same, "the table's reports, bands and medians are the database's (" + rows.length + " levels)");
    const difficulty = table.find((c) => c[0] === "1" && c[1] === "1");
    check(difficulty && difficulty[5] === "48", "the content's difficulty of pack 1 level 1 is 48");

    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#funnel .csv")]);
    const csv = fs.readFileSync(await download.path(), "utf8");
    check(csv.startsWith('"pack","level 1"') && csv.includes('"1","12","10","8"'), "the funnel's CSV");

    await page.reload();
    await page.waitForSelector("#plots:not([hidden])");
    await page.waitForSelector("#planned canvas");
    check(await page.locator("#login").isHidden(), "the token is kept for the tab (" +
      await page.locator("#status").textContent() + ")");
    check(errors.length === 0, "no console error" + (errors.length ? ": " + errors.join(" | ") : ""));
  } catch (e) {
    check(false, "the run: " + (e && e.stack || e));
  } finally {
    if (browser) await browser.close();
    child.kill("SIGTERM");
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${counts.passed} passed, ${counts.failed} failed`);
  process.exit(counts.failed ? 1 : 0);
})();
