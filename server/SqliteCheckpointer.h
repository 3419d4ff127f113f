#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace sw {

// Moves the WAL's pages back into the database file on a thread and a
// connection of its own. Left to SQLite, the commit that crosses the WAL's
// threshold runs the checkpoint itself, fsync of the database file
// included, and every report behind it waits; here commits only append to
// the WAL, and the checkpoint (PASSIVE: it never blocks the writer) runs
// beside them.
class SqliteCheckpointer {
  public:
    // Hooks into `writer` (whose automatic checkpoints this replaces) and
    // opens a second connection to `path`. Null with `error` set on failure.
    static std::unique_ptr<SqliteCheckpointer> Start(sqlite3* writer, const std::string& path,
                                                     std::string& error);
    ~SqliteCheckpointer(); // unhooks and ends the thread; call before closing the writer

    // On the writer's thread, between batches. The WAL starts again from its
    // beginning only once every frame is back in the file; under steady load
    // new commits land while the checkpoint runs, so it never quite is. Once
    // a checkpoint beside the commits has moved the bulk, this moves the few
    // frames written meanwhile, so the next commit starts the WAL afresh.
    void CatchUp();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  private:
    SqliteCheckpointer() = default;
    static int OnCommit(void* self, sqlite3* db, const char* name, int walPages);
    void Run();

    sqlite3* writer = nullptr;
    sqlite3* db = nullptr; // the checkpoint's own connection
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false;
    std::atomic<bool> caughtUpDue{false};
    bool stopping = false;
    std::thread thread;
};

} // namespace sw
