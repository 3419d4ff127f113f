#include "platform/Store.h"

#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sw {

// How a commit of the files F1..Fn reaches the disk (all in the data folder):
//
//   1. each Fi's new content is written to "Fi.next" and fsynced;
//   2. with more than one file, the commit record "store.commit", which names
//      them and ends with the line "end", is written and fsynced, and then the
//      folder: from this instant the commit has happened, whatever comes next;
//   3. each "Fi.next" is renamed over Fi, and the folder fsynced;
//   4. the record is removed and the folder fsynced, so that an old record can
//      never meet the ".next" files of a later commit.
//
// A single file needs no record: its rename is the moment. Opening the folder
// (a start) rolls a complete record forward: step 3 for each "Fi.next" still
// there (the ones missing were renamed already), then step 4. Without a record,
// or with one cut short, every ".next" file is removed: the commit is rolled
// back and the old files stand. Either way the files describe one moment.
//
// Both files keep their own formats untouched; the record and the ".next" files
// exist only while a commit is under way.

namespace {

const char* const kRecordHead = "commit\n";
const char* const kRecordTail = "end\n";

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The names a complete record lists; false when it is cut short or not one.
bool ParseRecord(const std::string& text, std::vector<std::string>& names) {
    if (text.rfind(kRecordHead, 0) != 0 || !EndsWith(text, std::string("\n") + kRecordTail)) return false;
    size_t pos = std::string_view(kRecordHead).size();
    const size_t end = text.size() - std::string_view(kRecordTail).size();
    while (pos < end) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos || nl > end) return false;
        std::string name = text.substr(pos, nl - pos);
        // Only plain names of this folder.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
        names.push_back(std::move(name));
        pos = nl + 1;
    }
    return !names.empty();
}

// A folder in the way, which a rename cannot replace (a FIFO or a link in the file's place is
// replaced by the new file; the first commit would otherwise half land).
bool TargetUsable(const std::string& path, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    const size_t slash = path.find_last_of('/');
    error = (slash == std::string::npos ? path : path.substr(slash + 1)) + " is a folder, not a file";
    return false;
}

bool IsRegularOrMissing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

} // namespace

Store::Store(std::string folder, std::vector<std::string> files)
    : folder_(std::move(folder)), files_(std::move(files)) {
    Recover();
}

Store::~Store() {
    queue_.Flush();
}

bool Store::Owns(const std::string& name) const {
    return std::find(files_.begin(), files_.end(), name) != files_.end();
}

// Moves a name out of the store's way, kept for whoever wants to look at it: "<name>.aside", or
// the first of "<name>.aside.1" .. ".9" that is free.
void Store::SetAside(const std::string& name) {
    const std::string from = JoinPath(folder_, name);
    for (int n = 0; n < 10; ++n) {
        const std::string to = from + ".aside" + (n ? "." + std::to_string(n) : "");
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) continue;
        if (RenameFile(from, to)) return;
    }
}

// What is wrong with a complete record, or empty when it names only this store's files and each
// of their ".next" files (where there is one still) is a regular file with a file's place to go.
std::string Store::RecordFault(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (!Owns(name)) return "it names " + name + ", not a file of the store";
        const std::string target = JoinPath(folder_, name);
        if (!IsRegularOrMissing(target + kNextSuffix)) return name + kNextSuffix + " is not a regular file";
        std::string error;
        if (!TargetUsable(target, error)) return error;
    }
    return {};
}

void Store::Recover() {
    std::string error, setAside;
    const std::string record = JoinPath(folder_, kCommitRecord);
    struct stat st {};
    if (::lstat(record.c_str(), &st) == 0) {
        std::string text;
        std::vector<std::string> names;
        const bool complete = ReadFileStatus(record, text) == ReadStatus::Ok && ParseRecord(text, names);
        const std::string fault = complete ? RecordFault(names) : std::string();
        if (complete && fault.empty()) {
            if (FinishRecord(error)) {
                std::string list;
                for (const std::string& n : names)
                    list += (list.empty() ? "" : ", ") + n;
                openLog_.push_back("store: finished a commit that was cut short (" + list + ")");
            } else {
                openLog_.push_back("store: cannot finish a commit that was cut short: " + error);
            }
        } else if (!fault.empty()) {
            // Not a record this store wrote: nothing it names is moved, and the files stand.
            SetAside(kCommitRecord);
            setAside = "a commit record that is not the store's (" + fault + ")";
        } else {
            RemoveFile(record);
            SyncFolder(folder_);
            openLog_.push_back("store: undid a commit that was cut short; the previous files stand");
        }
    }
    // A record that could not be finished keeps its ".next" files for the next try.
    if (::lstat(record.c_str(), &st) == 0) return;
    for (const std::string& entry : RemoveStaleTemps())
        setAside += (setAside.empty() ? "" : " and ") + entry + ", which is not a regular file";
    if (setAside.empty()) return;
    SyncFolder(folder_);
    openLog_.push_back("store: set aside " + setAside + "; the previous files stand");
}

// The ".next" files of a commit rolled back, and temp files of single-file writes before the store
// (mkostemp's six characters), of this store's files only. Anything else in a ".next" place (a
// folder, a FIFO) would fail every later commit of that file: it is set aside, and returned.
std::vector<std::string> Store::RemoveStaleTemps() {
    std::vector<std::string> stale, aside;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        for (const std::string& name : files_) {
            const bool next = entry == name + kNextSuffix;
            if (!next && entry.rfind(name + ".tmp.", 0) != 0) continue;
            (IsRegularOrMissing(it->path().string()) ? stale : aside).push_back(entry);
            break;
        }
    }
    for (const std::string& entry : stale)
        RemoveFile(JoinPath(folder_, entry));
    for (const std::string& entry : aside)
        SetAside(entry);
    return aside;
}

// Steps 3 and 4 for a record on disk; true when there is none left.
bool Store::FinishRecord(std::string& error) {
    const std::string record = JoinPath(folder_, kCommitRecord);
    std::string text;
    const ReadStatus status = ReadFileStatus(record, text);
    if (status == ReadStatus::Missing) return true;
    std::vector<std::string> names;
    if (status != ReadStatus::Ok || !ParseRecord(text, names)) {
        error = std::string(kCommitRecord) + " is " + DescribeReadStatus(status);
        return false;
    }
    for (const std::string& name : names) {
        const std::string target = JoinPath(folder_, name);
        const std::string next = target + kNextSuffix;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) continue; // renamed before the cut
        if (!TargetUsable(target, error)) return false;
        if (!RenameFile(next, target)) {
            error = "renaming " + name + ": " + LastWriteError();
            return false;
        }
    }
    if (!SyncFolder(folder_) || !RemoveFile(record) || !SyncFolder(folder_)) {
        error = "finishing the commit: " + LastWriteError();
        return false;
    }
    return true;
}

bool Store::WriteCommit(const std::map<std::string, Producer>& files, std::string& error) {
    // A record a failed commit left behind goes first, or it would meet this commit's ".next" files.
    if (!FinishRecord(error)) return false;
    for (const auto& [name, produce] : files)
        if (!TargetUsable(JoinPath(folder_, name), error)) return false;

    std::vector<std::string> written;
    auto undo = [&] {
        for (const std::string& path : written)
            RemoveFile(path);
    };
    // 1. every file's next content
    for (const auto& [name, produce] : files) {
        const Parts parts = produce();
        std::vector<std::string_view> views;
        views.reserve(parts.size());
        for (const auto& p : parts)
            views.emplace_back(*p);
        const std::string next = JoinPath(folder_, name) + kNextSuffix;
        written.push_back(next);
        if (!WriteFileDurable(next, views)) {
            error = "writing " + name + ": " + LastWriteError();
            undo();
            return false;
        }
    }
    // 2. the record: the moment of the commit
    const std::string record = JoinPath(folder_, kCommitRecord);
    if (files.size() > 1) {
        std::string text = kRecordHead;
        for (const auto& [name, produce] : files)
            text += name + "\n";
        text += kRecordTail;
        const std::string_view view(text);
        if (!WriteFileDurable(record, std::span<const std::string_view>(&view, 1)) || !SyncFolder(folder_)) {
            error = "writing the commit record: " + LastWriteError();
            written.push_back(record);
            undo();
            return false;
        }
    }
    // 3. and 4.
    if (files.size() > 1) return FinishRecord(error);
    const std::string& name = files.begin()->first;
    if (!RenameFile(written.front(), JoinPath(folder_, name))) {
        error = "renaming " + name + ": " + LastWriteError();
        undo();
        return false;
    }
    if (!SyncFolder(folder_)) {
        error = "syncing the data folder: " + LastWriteError();
        return false;
    }
    return true;
}

void Store::AddFile(const std::string& name) {
    if (!Owns(name)) files_.push_back(name);
}

int Store::AddSource(std::string fileName, Source source, Hold hold) {
    return AddSource(
        std::vector<std::string>{fileName},
        [fileName, source = std::move(source)](Changes& changed) {
            if (Producer p = source()) changed[fileName] = std::move(p);
        },
        std::move(hold));
}

int Store::AddSource(const std::vector<std::string>& fileNames, FilesSource source, Hold hold) {
    for (const std::string& f : fileNames)
        AddFile(f);
    const int id = nextId_++;
    sources_.push_back({id, std::move(source), std::move(hold)});
    return id;
}

void Store::RemoveSource(int id) {
    std::erase_if(sources_, [id](const SourceEntry& s) { return s.id == id; });
}

bool Store::Gather() {
    Changes changed;
    for (SourceEntry& s : sources_)
        s.source(changed);
    if (changed.empty()) return false;
    std::lock_guard lock(mutex_);
    for (auto& [name, p] : changed)
        staged_[name] = std::move(p);
    return true;
}

void Store::Commit() {
    for (SourceEntry& s : sources_)
        if (s.hold && s.hold()) return; // the whole step waits for its last part
    // One key: a commit still waiting in line is the same job, which takes whatever is staged.
    if (Gather()) queue_.Submit("commit", [this] { WriteStaged(); });
}

void Store::WriteStaged() {
    std::map<std::string, Producer> files;
    {
        std::lock_guard lock(mutex_);
        files.swap(staged_);
    }
    if (files.empty()) return;
    std::string error;
    if (WriteCommit(files, error)) {
        failing_ = false;
        if (onCommitted_) {
            std::vector<std::string> paths;
            for (const auto& [name, p] : files)
                paths.push_back(JoinPath(folder_, name));
            onCommitted_(paths);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    // Staged again for the retry, unless a newer content of the same file came meanwhile.
    for (auto& [name, p] : files)
        staged_.emplace(name, std::move(p));
    failure_ = error;
    failing_ = true;
}

bool Store::Flush() {
    // Whatever is held back goes now: pause and quit cannot wait for a later frame. What a failed
    // commit left staged is retried here too.
    flushing_ = true;
    Gather();
    flushing_ = false;
    bool staged;
    {
        std::lock_guard lock(mutex_);
        staged = !staged_.empty();
    }
    if (staged) queue_.Submit("commit", [this] { WriteStaged(); });
    queue_.Flush();
    return !failing_;
}

std::string Store::FailureText() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace sw
