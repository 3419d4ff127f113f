#pragma once

#include "SyncCode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sw {

// One player's sync record as the server keeps it: an opaque body (the
// merge is the clients') and a version that every write raises by one.
struct SyncEntry {
    std::int64_t version = 0;
    std::string body;
};

// What a store call came to.
enum class SyncOutcome {
    Done,     // read, written or deleted
    NotFound, // no record under the key
    Stale,    // the record's version is not the one expected (or it exists, for a create)
    Failed,   // the store could not be reached or written (already logged): nothing changed
};

// The sync records of one database, beside the level figures. Called from
// the sync worker's thread only. A write returns once it is durable.
class SyncStore {
  public:
    virtual ~SyncStore() = default;

    // `record` filled on Done.
    virtual SyncOutcome Read(const SyncCode::Key& key, SyncEntry& record) = 0;
    // Creates the record (expected empty: there must be none) or replaces
    // the one at version *expected. `version` is the new version on Done,
    // the current one on Stale (0: there is none).
    virtual SyncOutcome Write(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                              const std::string& body, std::int64_t& version) = 0;
    // Deletes the record (only at version *expected, when given); `version`
    // as for Write on Stale.
    virtual SyncOutcome Delete(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                               std::int64_t& version) = 0;
};

} // namespace sw
