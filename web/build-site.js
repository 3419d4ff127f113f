// Assembles the browser game's site from the linked module and the staged assets:
//
//   site/index.html, sw.js, manifest.json, favicon.ico    stable names (revalidated by the server)
//   site/manifest.<lang>.json                             the manifest in each other language
//   site/scratchword.<hash>.{js,wasm,data}                content-hashed (cached for good)
//   site/assets/fonts/<face>.<hash>.woff2                 the game's fonts cut to its own glyphs
//   site/icons/<name>.<hash>.png                          the app icons
//   site/assets/sounds/<name>.<hash>.opus                 the sounds (Ogg Opus), fetched after the menu
//   site/assets/packs/<id>/<n>.png                        level pictures, fetched per pack
//
// and beside every file that compresses, X.br (brotli) and X.gz (gzip), made once here so that the
// server only picks one. <hash> is the first 12 hex digits of the SHA-256 of the file's bytes.
//
//   node build-site.js --module DIR --stage DIR --page DIR --assets DIR --settings FILE --site DIR
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const crypto = require("crypto");
const { execFileSync } = require("child_process");

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const need of ["module", "stage", "page", "assets", "settings", "site"])
  if (!args[need]) { console.error("build-site: --" + need + " missing"); process.exit(2); }

const HASH_DIGITS = 12;
const COMPRESSED = new Set([".html", ".js", ".wasm", ".data", ".json", ".svg", ".ttf", ".txt", ".css", ".ico"]);

const sha = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
function hashedName(rel, bytes) {
  const ext = path.extname(rel);
  return rel.slice(0, rel.length - ext.length) + "." + sha(bytes).slice(0, HASH_DIGITS) + ext;
}
function write(rel, bytes) {
  const full = path.join(args.site, rel);
  fs.mkdirSync(path.dirname(full), { recursive: true });
  fs.writeFileSync(full, bytes);
}
function walk(dir, out = []) {
  if (!fs.existsSync(dir)) return out;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) walk(full, out); else out.push(full);
  }
  return out;
}

// Every character the game can show: its texts, words, alphabets and settings, plus printable ASCII.
// A glyph left out still shows, in the browser's own sans-serif.
function gameCharacters() {
  const chars = new Set();
  for (let c = 0x20; c < 0x7f; c++) chars.add(String.fromCharCode(c));
  for (const c of "…–—«»„“”‘’·•×₽€✓") chars.add(c);
  const files = walk(args.assets).filter((f) => /\.(json|txt)$/.test(f) && !/OFL\.txt$/.test(f));
  files.push(args.settings);
  for (const f of files)
    for (const c of fs.readFileSync(f, "utf8")) {
      if (c.codePointAt(0) < 0x20) continue;
      chars.add(c);
      chars.add(c.toUpperCase());
      chars.add(c.toLowerCase());
    }
  return [...chars].sort().join("");
}

// pyftsubset (fonttools) to WOFF2; the result is kept in the stage folder by input and glyph set, so a
// build that changes neither does not subset again.
function subsetFont(ttf, text) {
  const key = sha(Buffer.concat([fs.readFileSync(ttf), Buffer.from(text, "utf8")])).slice(0, 16);
  const cacheDir = path.join(args.stage, "font-cache");
  fs.mkdirSync(cacheDir, { recursive: true });
  const out = path.join(cacheDir, path.basename(ttf, ".ttf") + "-" + key + ".woff2");
  if (!fs.existsSync(out)) {
    const textFile = path.join(cacheDir, "text-" + key + ".txt");
    fs.writeFileSync(textFile, text);
    execFileSync("pyftsubset", [ttf, "--text-file=" + textFile, "--flavor=woff2", "--layout-features=*",
                                "--output-file=" + out + ".tmp"], { stdio: "inherit" });
    fs.renameSync(out + ".tmp", out);
  }
  return fs.readFileSync(out);
}

function main() {
  fs.rmSync(args.site, { recursive: true, force: true });
  fs.mkdirSync(args.site, { recursive: true });
  const files = {}; // logical name -> { url, size }
  const put = (logical, rel, bytes, hashed = true) => {
    const url = hashed ? hashedName(rel, bytes) : rel;
    write(url, bytes);
    files[logical] = { url, size: bytes.length };
    return url;
  };

  // The level pictures keep their names: the game asks for them by path.
  // Their content hashes go to the page, which asks for "assets/<path>?v=<hash>" and caches by that.
  const picturesDir = path.join(args.stage, "site");
  const pictures = {};
  for (const f of walk(picturesDir).sort()) {
    const rel = path.relative(picturesDir, f).split(path.sep).join("/");
    const bytes = fs.readFileSync(f);
    write(rel, bytes);
    pictures[rel.replace(/^assets\//, "")] = sha(bytes).slice(0, HASH_DIGITS);
  }

  for (const ext of ["js", "wasm", "data"])
    put("scratchword." + ext, "scratchword." + ext, fs.readFileSync(path.join(args.module, "scratchword." + ext)));

  const text = gameCharacters();
  for (const face of ["NotoSans-Bold", "NotoSans-Regular"])
    put(face, "assets/fonts/" + face + ".woff2", subsetFont(path.join(args.assets, "fonts", face + ".ttf"), text));

  // The sounds are named by their asset path, which the game asks Module.locateFile for; the service
  // worker keeps them with the shell, so later visits and offline starts have them.
  const soundNames = [];
  for (const f of walk(path.join(args.stage, "sounds")).sort()) {
    const logical = "assets/sounds/" + path.basename(f);
    put(logical, logical, fs.readFileSync(f));
    soundNames.push(logical);
  }

  const icons = path.join(args.page, "icons");
  for (const name of ["icon-192", "icon-512", "maskable-512", "apple-touch-icon"])
    put(name, "icons/" + name + ".png", fs.readFileSync(path.join(icons, name + ".png")));
  put("favicon.ico", "favicon.ico", fs.readFileSync(path.join(icons, "favicon.ico")), false);

  // The game's languages (codes by index) and which device language picks which, as the game itself
  // has them (tools/content/langs.py reads the game's table): the page speaks the game's language
  // before the game runs.
  const languages = JSON.parse(execFileSync("python3", [path.join(args.page, "..", "tools", "content", "langs.py"), "--json"],
                                            { encoding: "utf8" }));
  const count = languages.languages.length;
  const lang = JSON.parse(fs.readFileSync(path.join(args.assets, "lang.json"), "utf8"));
  const eight = (key) => {
    const texts = lang[key];
    if (!Array.isArray(texts) || texts.length !== count || !texts.every((t) => typeof t === "string" && t))
      throw new Error("build-site: lang.json " + key + " needs " + count + " texts");
    return texts;
  };

  // One manifest per language, all of one app (one id): an install takes the description in the
  // language the page speaks, which points its manifest link at that language's file before any
  // install. manifest.json, the English one, is what a page without its script links.
  const manifestNames = [];
  languages.languages.forEach((code, i) => {
    const manifest = {
      id: "./",
      name: "Scratchword",
      short_name: "Scratchword",
      description: eight("pageDescription")[i],
      lang: code,
      dir: "ltr",
      start_url: "./",
      scope: "./",
      display: "standalone",
      orientation: "portrait",
      background_color: "#000000",
      theme_color: "#000000",
      icons: [
        { src: files["icon-192"].url, sizes: "192x192", type: "image/png", purpose: "any" },
        { src: files["icon-512"].url, sizes: "512x512", type: "image/png", purpose: "any" },
        { src: files["maskable-512"].url, sizes: "512x512", type: "image/png", purpose: "maskable" },
      ],
    };
    const rel = code === "en" ? "manifest.json" : "manifest." + code + ".json";
    put(rel, rel, Buffer.from(JSON.stringify(manifest, null, 1) + "\n"), false);
    manifestNames.push(rel);
  });

  // The build's version: every file the page and its worker are made of, so any change makes a new one.
  const shellNames = ["scratchword.js", "scratchword.wasm", "scratchword.data", "NotoSans-Bold", "NotoSans-Regular",
                      "icon-192", "apple-touch-icon", "favicon.ico"].concat(manifestNames, soundNames);
  const template = fs.readFileSync(path.join(args.page, "index.html"), "utf8");
  const workerTemplate = fs.readFileSync(path.join(args.page, "sw.js"), "utf8");
  const version = sha(template + workerTemplate + shellNames.map((n) => files[n].url + ":" + files[n].size).join(",") +
                      JSON.stringify(pictures)).slice(0, HASH_DIGITS);
  const build = { version, files, pictures, manifests: manifestNames };

  // The page's own notices (leaving, another tab, pictures that did not load) speak the player's
  // language too: the language table's "page*" texts, one per language, go into the page.
  const pageTexts = {};
  for (const key of Object.keys(lang)) if (/^page[A-Z]/.test(key) && key !== "pageNoScript") pageTexts[key] = eight(key);
  // A page without its script cannot know the player's language: its line is said in all of them.
  const escape = (t) => t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  const noScript = languages.languages.map((code, i) => ({ code, t: eight("pageNoScript")[i] }))
    .sort((a, b) => (a.code === "en" ? -1 : b.code === "en" ? 1 : 0))
    .map((l) => '<p lang="' + l.code + '">' + escape(l.t) + "</p>").join("");
  const fill = (source) => source
    .replace(/\/\*SW_BUILD\*\/null/g, JSON.stringify(build))
    .replace(/\/\*SW_TEXTS\*\/null/g, JSON.stringify(pageTexts))
    .replace(/\/\*SW_LANGUAGES\*\/null/g, JSON.stringify(languages.languages))
    .replace(/\/\*SW_DEVICE_LANGUAGES\*\/null/g, JSON.stringify(languages.device))
    .replace(/<!--SW_NOSCRIPT-->/g, () => noScript)
    .replace(/\{\{([a-zA-Z0-9.-]+)\}\}/g, (all, name) => {
      if (name === "version") return version;
      if (!files[name]) throw new Error("build-site: no file named " + name + " for the page");
      return files[name].url;
    });
  write("index.html", Buffer.from(fill(template)));
  const shell = ["./", "index.html"].concat(shellNames.map((n) => files[n].url));
  const worker = workerTemplate
    .replace("/*SW_VERSION*/\"\"", JSON.stringify(version))
    .replace("/*SW_SHELL*/[]", JSON.stringify(shell));
  write("sw.js", Buffer.from(worker));
  write("build.json", Buffer.from(JSON.stringify(build, null, 1) + "\n"));

  // Precompressed siblings, kept only where they save something.
  let raw = 0, br = 0, gz = 0;
  for (const full of walk(args.site)) {
    if (!COMPRESSED.has(path.extname(full))) continue;
    const bytes = fs.readFileSync(full);
    const b = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                         [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } });
    const g = zlib.gzipSync(bytes, { level: 9 });
    raw += bytes.length;
    if (b.length < bytes.length) { fs.writeFileSync(full + ".br", b); br += b.length; } else br += bytes.length;
    if (g.length < bytes.length) { fs.writeFileSync(full + ".gz", g); gz += g.length; } else gz += bytes.length;
  }
  console.log("web site " + version + ": compressible files " + raw + " bytes, brotli " + br + ", gzip " + gz);
}

main();
