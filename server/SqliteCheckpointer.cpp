#include "SqliteCheckpointer.h"

#include "ServerLog.h"
#include "ThreadSettings.h"

#include <sqlite3.h>

namespace sw {

namespace {

// SQLite's own default threshold: a WAL of about 4 MB at 4 KiB pages.
constexpr int kCheckpointPages = 1000;

} // namespace

std::unique_ptr<SqliteCheckpointer> SqliteCheckpointer::Start(sqlite3* writer, const std::string& path,
                                                              std::string& error) {
    std::unique_ptr<SqliteCheckpointer> c(new SqliteCheckpointer());
    if (sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open database " + path +
                " for checkpoints: " + (c->db ? sqlite3_errmsg(c->db) : "out of memory");
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, 1000);
    // A connection learns the journal mode only from a first statement;
    // until then it would take the file for one without a WAL.
    if (sqlite3_exec(c->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + " for checkpoints: " + sqlite3_errmsg(c->db);
        return nullptr;
    }
    c->writer = writer;
    c->thread = std::thread([p = c.get()] { p->Run(); });
    // Replaces the automatic checkpoint, which is itself a WAL hook.
    sqlite3_wal_hook(writer, &SqliteCheckpointer::OnCommit, c.get());
    return c;
}

SqliteCheckpointer::~SqliteCheckpointer() {
    if (writer) sqlite3_wal_hook(writer, nullptr, nullptr);
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
    // The writer's own close checkpoints whatever is left.
    if (db) sqlite3_close(db);
}

void SqliteCheckpointer::CatchUp() {
    if (!caughtUpDue.exchange(false)) return;
    sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

int SqliteCheckpointer::OnCommit(void* self, sqlite3*, const char*, int walPages) {
    if (walPages >= kCheckpointPages) {
        auto* c = static_cast<SqliteCheckpointer*>(self);
        {
            std::lock_guard lock(c->mutex);
            c->due = true;
        }
        c->wake.notify_one();
    }
    return SQLITE_OK;
}

void SqliteCheckpointer::Run() {
    BeginThread("sw-checkpoint");
    while (true) {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return due || stopping; });
            if (stopping) return;
            due = false;
        }
        int logPages = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        if (rc == SQLITE_OK && logPages >= 0 && copied == logPages) caughtUpDue.store(true);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            ServerLog::Error(std::string("sqlite: checkpoint failed: ") + sqlite3_errmsg(db));
    }
}

} // namespace sw
