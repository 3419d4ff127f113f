// SaveWriter for the browser build, which has no threads: each submission is written at once
// (atomically, into the data folder's in-memory file system) and the folder is then copied to the
// browser's storage (IndexedDB) in the background, after a synchronous mirror that a page closed
// meanwhile leaves behind for the next start. Flush asks for that copy again, so pause and quit
// leave nothing only in memory.
#include "platform/SaveWriter.h"

#include "platform/FileSystem.h"
#include "platform/web/WebStorage.h"

#include <string_view>

namespace sw {

SaveWriter::SaveWriter() = default;

SaveWriter::~SaveWriter() {
    Flush();
}

void SaveWriter::Submit(std::string path, std::string data) {
    Submit(std::move(path), Parts{std::make_shared<const std::string>(std::move(data))});
}

void SaveWriter::Submit(std::string path, Parts parts) {
    std::vector<std::string_view> views;
    views.reserve(parts.size());
    for (const auto& part : parts)
        views.emplace_back(*part);
    if (!WriteFileAtomic(path, views))
        failed_ = true;
    else
        WebStorage::Mirror(path);
    WebStorage::RequestSync();
}

bool SaveWriter::Flush() {
    WebStorage::RequestSync();
    // Nothing is ever queued or in hand: every write finished in Submit.
    writing_ = stop_ = false;
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}

void SaveWriter::Run() {}

} // namespace sw
