#pragma once
// The data folder in the browser: an in-memory file system (emscripten's FS) mounted over IndexedDB.
// The page loads the stored copy before the game starts (web/pre.js); every write is followed by a
// background copy back to IndexedDB. A copy asked for while one runs is made when that one ends, so
// the last write always reaches storage. A page closed before its copy lands loses nothing: each
// saved file is mirrored synchronously first (Mirror), and the mirror wins at the next start.

#include <string>
#include <vector>

namespace sw {

class WebStorage {
  public:
    static constexpr const char* kDataDir = "/data"; // where pre.js mounts the stored folder

    // Asks for the folder to be copied to IndexedDB soon (coalesced: many writes in one frame cost
    // one copy).
    static void RequestSync();
    // Keeps a synchronous copy of the text files one commit just wrote in the data folder (all or
    // none), until a copy to IndexedDB that began after it completes (web/pre.js).
    static void Mirror(const std::vector<std::string>& paths);
    // How many copies to IndexedDB have completed, and whether the last one failed (tests, the page).
    static int SyncsDone();
};

} // namespace sw
