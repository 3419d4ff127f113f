// Runs inside the game's module before main(): mounts the data folder on IndexedDB and waits for the
// stored copy to load, and keeps the copy-back (Module.swSync) that the game asks for after writes.
//
// IndexedDB is written in the background, so a page closed right after a save (a reload just after
// a level is solved) could lose it. Every save is therefore also mirrored at once, synchronously, into
// localStorage ("scratchword-mirror:" + path); a mirror entry is dropped once a copy to IndexedDB that
// began after it has completed, and at start any entry still there is newer than IndexedDB's copy and
// replaces it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const MIRROR = "scratchword-mirror:";
  const DATA = "/data/";
  // A rename over an existing file leaves the replaced node in the file system's name table (this
  // emscripten forgets to take it out), and with it the file's whole buffer: every commit of the
  // store (each file written as "F.next", then renamed over F) kept about a megabyte for ever. The
  // replaced node goes out of the table once the rename has happened.
  const rename = FS.rename;
  FS.rename = function (oldPath, newPath) {
    let replaced = null;
    try {
      const parent = FS.lookupPath(newPath, { parent: true }).node;
      replaced = FS.lookupNode(parent, PATH.basename(newPath));
    } catch (e) { /* nothing there yet */ }
    const result = rename(oldPath, newPath);
    if (replaced && FS.lookupPath(newPath).node !== replaced) FS.hashRemoveNode(replaced);
    return result;
  };
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");

  // One copy at a time; a request during a copy makes one more copy when it ends. A stopped tab (the
  // game moved to another tab) writes nothing more.
  const sync = { running: false, again: false, done: 0, failed: false, stopped: false, seq: 0, mirrored: {} };
  function storage() {
    try { return window.localStorage; } catch (e) { return null; }
  }
  function restoreMirror() {
    const ls = storage();
    if (!ls) return;
    const encoder = new TextEncoder();
    for (let i = 0; i < ls.length; i++) {
      const key = ls.key(i);
      if (!key || !key.startsWith(MIRROR)) continue;
      const path = key.slice(MIRROR.length);
      if (!path.startsWith(DATA) || path.indexOf("/..") >= 0 || path.indexOf("/", DATA.length) >= 0) continue;
      try {
        FS.writeFile(path, encoder.encode(ls.getItem(key)));
        sync.mirrored[path] = 0;
      } catch (e) {
        console.warn("scratchword: the newest copy of " + path + " could not be restored: " + e);
      }
    }
  }
  function dropMirrored(upTo) {
    const ls = storage();
    for (const path of Object.keys(sync.mirrored)) {
      if (sync.mirrored[path] > upTo) continue;
      delete sync.mirrored[path];
      if (ls) ls.removeItem(MIRROR + path);
    }
  }
  // The files one commit wrote (text): their bytes go to localStorage now, all or none, so that a
  // start never takes one file of a commit from the mirror and its partner from an older copy. A
  // commit that cannot be mirrored (not UTF-8, over the quota) leaves no mirror at all behind:
  // IndexedDB's copy, always one whole moment, is what the next start then reads.
  sync.mirror = function (paths) {
    if (sync.stopped) return;
    const ls = storage();
    if (!ls) return;
    const seq = ++sync.seq;
    try {
      const decoder = new TextDecoder("utf-8", { fatal: true });
      const texts = paths.map((path) => decoder.decode(FS.readFile(path)));
      paths.forEach((path, i) => ls.setItem(MIRROR + path, texts[i]));
      for (const path of paths) sync.mirrored[path] = seq;
    } catch (e) {
      for (const path of new Set(paths.concat(Object.keys(sync.mirrored)))) {
        ls.removeItem(MIRROR + path);
        delete sync.mirrored[path];
      }
      console.warn("scratchword: this save has no quick copy, only the stored one: " + e);
    }
  };
  sync.request = function () {
    if (sync.stopped) return;
    if (sync.running) { sync.again = true; return; }
    sync.running = true;
    sync.again = false;
    const upTo = sync.seq;
    FS.syncfs(false, function (err) {
      sync.running = false;
      sync.done++;
      sync.failed = !!err;
      if (err) console.warn("scratchword: progress could not be stored: " + err);
      else dropMirrored(upTo);
      if (sync.again) sync.request();
    });
  };
  Module.swSync = sync;

  addRunDependency("sw-data");
  FS.syncfs(true, function (err) {
    if (err) console.warn("scratchword: stored progress could not be read: " + err);
    restoreMirror();
    removeRunDependency("sw-data");
    // What the mirror brought back goes to IndexedDB too.
    if (Object.keys(sync.mirrored).length) sync.request();
  });
});

// PNG encoding of covers without a long task: the rows are prepared and compressed (the browser's
// CompressionStream, zlib format as PNG wants) in slices of about a millisecond, yielding to the
// page between slices. The output is an ordinary RGBA8 PNG, as the native encoder makes: rows top
// down, colour zeroed under fully transparent pixels, each row with the "Sub" filter.
Module.swCovers = (function () {
  if (typeof CompressionStream !== "function") return null;
  const jobs = {};
  let next = 1;
  const CRC = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    CRC[n] = c >>> 0;
  }
  function crc32(bytes, crc) {
    let c = crc ^ 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = CRC[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length), 0));
    return out;
  }
  // A yield that lets input and frames run but comes back sooner than setTimeout's clamp.
  const yieldToPage = () => new Promise((resolve) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => resolve();
    ch.port2.postMessage(0);
  });
  async function encode(pixels, width, height, job) {
    const stride = width * 4;
    const stream = new CompressionStream("deflate");
    const writer = stream.writable.getWriter();
    const collected = new Response(stream.readable).arrayBuffer();
    const rowsPerSlice = Math.max(1, Math.floor(32768 / (stride + 1)));
    for (let top = 0; top < height; top += rowsPerSlice) {
      if (job.cancelled) { writer.abort().catch(() => {}); return null; }
      const sliceStart = performance.now();
      const rows = Math.min(rowsPerSlice, height - top);
      const slice = new Uint8Array(rows * (stride + 1));
      for (let r = 0; r < rows; r++) {
        const src = (height - 1 - (top + r)) * stride; // the texture is bottom row first
        const dst = r * (stride + 1);
        slice[dst] = 1; // Sub
        for (let x = 0; x < stride; x += 4) {
          const a = pixels[src + x + 3];
          for (let c = 0; c < 3; c++) {
            const v = a ? pixels[src + x + c] : 0;
            const left = x >= 4 && pixels[src + x - 1] ? pixels[src + x - 4 + c] : 0;
            slice[dst + 1 + x + c] = (v - left) & 0xff;
          }
          slice[dst + 1 + x + 3] = (a - (x >= 4 ? pixels[src + x - 1] : 0)) & 0xff;
        }
      }
      writer.write(slice);
      covers.longestSliceMs = Math.max(covers.longestSliceMs, performance.now() - sliceStart);
      await yieldToPage();
    }
    writer.close();
    const idat = new Uint8Array(await collected);
    const header = new Uint8Array(13);
    const hv = new DataView(header.buffer);
    hv.setUint32(0, width);
    hv.setUint32(4, height);
    header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", idat),
                   chunk("IEND", new Uint8Array(0))];
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }
  const covers = {
    longestSliceMs: 0, // the longest slice so far (tests)
    // Copies the pixels out of the module's memory at once and starts encoding; returns the job id.
    start: function (pointer, width, height) {
      const id = next++;
      const job = jobs[id] = { done: false, png: null, cancelled: false };
      const pixels = HEAPU8.slice(pointer, pointer + width * height * 4);
      encode(pixels, width, height, job).then((png) => { job.png = png; job.done = true; },
                                              (e) => { console.warn("scratchword: cover encoding: " + e); job.done = true; });
      return id;
    },
    done: (id) => (jobs[id] && jobs[id].done ? 1 : 0),
    take: function (id) { const png = jobs[id] && jobs[id].png; delete jobs[id]; return png; },
    forget: function (id) { if (jobs[id]) jobs[id].cancelled = true; delete jobs[id]; },
  };
  return covers;
})();
