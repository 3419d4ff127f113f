#pragma once
// Whole-file access to the data folder.
//
// Writes are atomic and durable: a crash or power cut at any moment leaves
// either the old file or the new one, never a half-written file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sw {

// The whole content of a regular file; nullopt when it is missing, not a
// regular file, or cannot be read. Never blocks on a FIFO or a device: it is
// opened without waiting and refused.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The same with the reason when there is no content.
enum class ReadStatus { Ok, Missing, NotRegular, Unreadable };
ReadStatus ReadFileStatus(const std::string& path, std::string& out);
// A regular file's whole content mapped read-only, without copying it into memory of its own (a
// save file of many covers is tens of megabytes); the same refusals as ReadFileStatus. Where the
// system cannot map it, the content is read instead. Only for files replaced by rename, never
// written in place (a file cut short under a map would fault its reader).
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    ReadStatus Open(const std::string& path);
    std::string_view Text() const {
        return map_ ? std::string_view(static_cast<const char*>(map_), size_) : copy_;
    }

  private:
    void* map_ = nullptr;
    size_t size_ = 0;
    std::string copy_;
};

// Whether the file could be read, without reading it: opened and looked at only.
ReadStatus ProbeFile(const std::string& path);

// "missing", "not a regular file", "unreadable (<errno text>)".
std::string DescribeReadStatus(ReadStatus status);

// Writes data to a temp file in the same folder, fsyncs it, renames it over
// path and fsyncs the folder. On any failure the temp file is removed, the old
// file (if any) stays as it was, and the result is false.
bool WriteFileAtomic(const std::string& path, std::string_view data);
// The same for content given as consecutive parts, written without joining them.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> parts);

// Writes data to path itself (created or truncated) and fsyncs it; no rename.
// The data folder's commits stage their files this way (platform/Store).
bool WriteFileDurable(const std::string& path, std::span<const std::string_view> parts);
// fsync of a folder, which makes the renames and removals in it durable.
bool SyncFolder(const std::string& folder);
// The text of the errno of the last failed write on this thread, for messages.
std::string LastWriteError();

// Renames from over to; false (errno kept for LastWriteError) when it failed.
bool RenameFile(const std::string& from, const std::string& to);
// Removes a file; true when it is gone afterwards (also when it was never there).
bool RemoveFile(const std::string& path);

// Every fsync of a write above goes through this hook (tests make it fail);
// null restores the real call.
using FsyncHook = int (*)(int fd);
void SetFsyncHookForTest(FsyncHook hook);

// Every step that changes the disk through this file's calls: each part written, each fsync (of a
// file or of a folder), each rename and each removal. A test's hook sees the step and the path it
// touches (a rename's source) before the step runs; a nonzero return fails the step with the errno
// the hook set, and a hook may also end the process there, as a kill would. Null: no hook.
enum class FsStep { Write, Fsync, Rename, Unlink };
using FsStepHook = int (*)(FsStep step, const std::string& path);
void SetFsStepHookForTest(FsStepHook hook);

// Takes an exclusive lock on the folder for the life of the process (a lock
// file inside it; the system drops it when the process ends, killed or not).
// False when another process holds it or the lock file cannot be made.
bool LockFolder(const std::string& folder, std::string& error);

// a and b joined by one '/'; either side may be empty.
std::string JoinPath(const std::string& a, const std::string& b);

// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureDirectory(const std::string& path);

// True when path names an existing regular file.
bool FileExists(const std::string& path);

} // namespace sw
