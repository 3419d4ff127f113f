#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace sw {

namespace {

// Closes a descriptor on every path out of a function.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports the result: close can be the call that reports a
    // failed write-back.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::atomic<FsyncHook> gFsyncHook{nullptr};
std::atomic<FsStepHook> gStepHook{nullptr};
// Failed opens and reads in ReadFileStatus are stored here too, because DescribeReadStatus takes
// its text from LastWriteError.
thread_local int tLastWriteErrno = 0;

// The test hook's verdict on a step; false (errno set) when the step must fail.
bool StepAllowed(FsStep step, const std::string& path) {
    const FsStepHook hook = gStepHook.load();
    if (!hook) return true;
    errno = 0;
    if (hook(step, path) == 0) return true;
    if (errno == 0) errno = EIO;
    return false;
}

int Fsync(int fd, const std::string& path) {
    if (!StepAllowed(FsStep::Fsync, path)) {
        tLastWriteErrno = errno;
        return -1;
    }
    const FsyncHook hook = gFsyncHook.load();
    const int r = hook ? hook(fd) : ::fsync(fd);
    if (r != 0) tLastWriteErrno = errno ? errno : EIO;
    return r;
}

// Call it straight after the failing call, before anything else can change errno. It returns false
// so that callers can record and fail in one expression.
bool Failed() {
    tLastWriteErrno = errno ? errno : EIO;
    return false;
}

bool WriteAll(int fd, std::string_view data, const std::string& path) {
    if (!StepAllowed(FsStep::Write, path)) return Failed();
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed();
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b" gives "a", "b" gives "." and "/b" gives "/", so the result can always be opened as a
// folder name.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens `path` for reading and says what it found; Ok only for a regular file, `st` its status.
// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
ReadStatus OpenForReading(const std::string& path, Fd& fd, struct stat& st) {
    fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return ReadStatus::NotRegular;
        tLastWriteErrno = errno;
        return ReadStatus::Unreadable;
    }
    if (::fstat(fd.get(), &st) != 0) return ReadStatus::Unreadable;
    return S_ISREG(st.st_mode) ? ReadStatus::Ok : ReadStatus::NotRegular;
}

} // namespace

ReadStatus ReadFileStatus(const std::string& path, std::string& out) {
    Fd fd(-1);
    struct stat st {};
    if (const ReadStatus found = OpenForReading(path, fd, st); found != ReadStatus::Ok) return found;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    out.clear();
    // One byte more than the size, so that the read that finds the end needs no larger buffer (a
    // save file of many covers would otherwise be copied whole once more).
    out.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    // The size is a hint: read until end of file in case the file grew.
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 4096);
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            tLastWriteErrno = errno;
            out.clear();
            return ReadStatus::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return ReadStatus::Ok;
}

ReadStatus ProbeFile(const std::string& path) {
    Fd fd(-1);
    struct stat st {};
    return OpenForReading(path, fd, st);
}

MappedFile::~MappedFile() {
    if (map_) ::munmap(map_, size_);
}

ReadStatus MappedFile::Open(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return ReadFileStatus(path, copy_); // says why, or reads what is not worth a map
    void* map =
        ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (map == MAP_FAILED) return ReadFileStatus(path, copy_);
    map_ = map;
    size_ = static_cast<size_t>(st.st_size);
    return ReadStatus::Ok;
}

std::string DescribeReadStatus(ReadStatus status) {
    switch (status) {
    case ReadStatus::Ok:
        return "read";
    case ReadStatus::Missing:
        return "missing";
    case ReadStatus::NotRegular:
        return "not a regular file";
    case ReadStatus::Unreadable:
        break;
    }
    return "unreadable (" + LastWriteError() + ")";
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::string out;
    if (ReadFileStatus(path, out) != ReadStatus::Ok) return std::nullopt;
    return out;
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
    return WriteFileAtomic(path, std::span<const std::string_view>(&data, 1));
}

bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> parts) {
    if (path.empty() || path.back() == '/') return false;
    const std::string folder = ParentOf(path);
    std::string temp = path + ".tmp.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) return Failed();
    temp.assign(name.data());

    bool written = true;
    for (const std::string_view part : parts)
        written = written && WriteAll(fd.get(), part, temp);
    written = written && Fsync(fd.get(), temp) == 0;
    const bool closed = fd.Close() || Failed();
    if (written && closed && !RenameFile(temp, path)) written = false;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder's entry is on disk.
    return SyncFolder(folder);
}

bool WriteFileDurable(const std::string& path, std::span<const std::string_view> parts) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) return Failed();
    bool written = true;
    for (const std::string_view part : parts)
        written = written && WriteAll(fd.get(), part, path);
    written = written && Fsync(fd.get(), path) == 0;
    const bool closed = fd.Close() || Failed();
    return written && closed;
}

bool SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return Failed();
    return Fsync(dir.get(), folder) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (!StepAllowed(FsStep::Rename, from) || ::rename(from.c_str(), to.c_str()) != 0) return Failed();
    return true;
}

bool RemoveFile(const std::string& path) {
    if (!StepAllowed(FsStep::Unlink, path)) return Failed();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Failed();
    return true;
}

std::string LastWriteError() {
    return std::strerror(tLastWriteErrno ? tLastWriteErrno : EIO);
}

void SetFsyncHookForTest(FsyncHook hook) {
    gFsyncHook.store(hook);
}

void SetFsStepHookForTest(FsStepHook hook) {
    gStepHook.store(hook);
}

bool LockFolder(const std::string& folder, std::string& error) {
    const std::string path = JoinPath(folder, ".lock");
    // Kept open for the life of the process on purpose: the lock lives as long as the descriptor.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // flock needs no write access: a .lock this user may only read (left by a run as another
    // user) still locks.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot lock the data folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        error = e == EWOULDBLOCK ? "the data folder " + folder + " is in use by another copy of the game"
                                 : "cannot lock the data folder " + folder + ": " + std::strerror(e);
        return false;
    }
    return true;
}

// Exactly one slash is dropped or added at the seam: "a/" with "/b", "a/" with "b", and "a" with
// "b" all give "a/b".
std::string JoinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + '/' + b;
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories returns false for a folder that already existed, so the answer comes from
    // this check instead.
    return std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace sw
