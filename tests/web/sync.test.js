// The browser game linked with the desktop game: the desktop (headless, driven by its script
// protocol) solves a level and shows its code; one phone opens the sync link (the code after "#sync=")
// and confirms, another types the code in the sync panel; both then show the desktop's progress and
// coins, through the real server that also serves the site. Same environment as play.test.js.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const { server, check, startServer, launch, phone, waitReady, tapElement, waitState, report } = require("./harness");

const gameBinary = path.join(path.dirname(server), "scratchword");
const state = (page) => page.evaluate(() => scratchword.state());

// The desktop game, one protocol command at a time.
function desktop(args) {
  const child = spawn(gameBinary, ["--headless", "--script", "-", ...args], { stdio: ["pipe", "pipe", "ignore"] });
  let buffer = "";
  const waiting = [];
  child.stdout.on("data", (d) => {
    buffer += d;
    for (let i; (i = buffer.indexOf("\n")) >= 0;) {
      const line = buffer.slice(0, i);
      buffer = buffer.slice(i + 1);
      waiting.shift()(JSON.parse(line));
    }
  });
  const send = (cmd) => new Promise((resolve) => { waiting.push(resolve); child.stdin.write(JSON.stringify(cmd) + "\n"); });
  return { send, close: async () => { await send({ op: "quit" }); child.stdin.end(); } };
}

async function desktopSolvesALevel(game) {
  const tap = (name) => game.send({ op: "tap", name });
  const step = (seconds) => game.send({ op: "step", seconds });
  await step(0.1);
  await tap("pack:1");
  await step(0.5);
  const level = (await game.send({ op: "state" })).level;
  const used = level.pool.map(() => false);
  for (const letter of Array.from(level.word)) {
    const k = level.pool.findIndex((p, i) => !used[i] && p.label === letter);
    used[k] = true;
    await tap("letter:" + k);
  }
  await step(4);
  await tap("nextButton");
  await step(1);
  await tap("menuButton");
  await step(0.6);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sw-web-sync-"));
  // Two phones and a desktop on one loopback address: no per-address limit in the way.
  const srv = await startServer(dir, undefined, ["--sync-rate", "0"]);
  const browser = await launch();
  const game = desktop(["--data-dir", path.join(dir, "desktop"), "--lang", "en", "--seed", "7", "--ads", "none",
                        "--stats-url", srv.url]);
  try {
    await desktopSolvesALevel(game);
    await game.send({ op: "tap", name: "settingsButton" });
    await game.send({ op: "tap", name: "syncButton" });
    let s = await game.send({ op: "state" });
    const code = s.sync.code;
    check(/^[2-9A-HJ-NP-Z]{4}(-[2-9A-HJ-NP-Z]{4}){3}$/.test(code), "the desktop shows a code (" + code + ")");
    check((await game.send({ op: "syncNow" })).result === "ok", "the desktop syncs");
    s = await game.send({ op: "state" });
    const coins = s.prefs.coins;
    check(s.prefs.pack1 === 1 && coins > 30, "the desktop solved a level (" + coins + " coins)");

    // The link: the panel opens with the code in its field, and the address forgets it.
    const linkContext = await phone(browser, true);
    const linked = await linkContext.newPage();
    await linked.goto(srv.url + "?lang=en#sync=" + code);
    check((await waitReady(linked)).ready, "the linked phone starts");
    s = await waitState(linked, (x) => x.visible.indexOf("syncPanel") >= 0, "the sync panel offered");
    check(true, "the sync link opens the sync panel");
    check((await linked.evaluate(() => window.location.hash)) === "", "the code is taken off the address");
    await tapElement(linked, "syncEnter");
    s = await waitState(linked, (x) => x.sync.linked && x.prefs.pack1 === 1, "the link");
    check(s.sync.code === code && s.prefs.coins === coins && s.prefs.complete === 1,
          "the linked phone shows the desktop's progress and coins");
    await linkContext.close();

    // The typed code, on a phone of its own.
    const typedContext = await phone(browser, true);
    const typed = await typedContext.newPage();
    await typed.goto(srv.url + "?lang=en");
    check((await waitReady(typed)).ready, "the typing phone starts");
    await waitState(typed, (x) => x.screen === "menu" && x.visible.indexOf("fadePanel") < 0, "the menu");
    await tapElement(typed, "settingsButton");
    await tapElement(typed, "syncButton");
    await waitState(typed, (x) => x.visible.indexOf("syncPanel") >= 0, "the sync panel");
    await typed.keyboard.type(code.toLowerCase());
    await tapElement(typed, "syncEnter");
    s = await waitState(typed, (x) => x.sync.linked && x.sync.code === code && x.prefs.pack1 === 1, "the typed link");
    check(s.prefs.coins === coins, "the typed code brings the desktop's progress and coins");
    await typedContext.close();
  } catch (e) {
    check(false, "the sync run ran to its end: " + e.message);
    if (process.env.SW_WEB_DEBUG) console.log(e.stack);
  }
  await game.close();
  await browser.close();
  srv.stop();
  fs.rmSync(dir, { recursive: true, force: true }); // nothing of the run is left behind
  report({}, []);
}
main();
