// Runs inside the game's module before main(): mounts the data folder on IndexedDB and waits for the
// stored copy to load, and keeps the copy-back (Module.swSync) that the game asks for after writes.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("sw-data");
  FS.syncfs(true, function (err) {
    if (err) console.warn("scratchword: stored progress could not be read: " + err);
    removeRunDependency("sw-data");
  });
  // One copy at a time; a request during a copy makes one more copy when it ends.
  const sync = { running: false, again: false, done: 0, failed: false };
  sync.request = function () {
    if (sync.running) { sync.again = true; return; }
    sync.running = true;
    sync.again = false;
    FS.syncfs(false, function (err) {
      sync.running = false;
      sync.done++;
      sync.failed = !!err;
      if (err) console.warn("scratchword: progress could not be stored: " + err);
      if (sync.again) sync.request();
    });
  };
  Module.swSync = sync;
});
