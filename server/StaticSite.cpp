#include "StaticSite.h"

#include "HexDigit.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

struct TypeEntry {
    std::string_view extension;
    std::string_view type;
};

constexpr TypeEntry kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".wasm", "application/wasm"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
};

std::string_view TypeOf(std::string_view path) {
    for (const TypeEntry& entry : kTypes)
        if (path.size() > entry.extension.size() && path.ends_with(entry.extension)) return entry.type;
    return "application/octet-stream";
}

bool DecodePath(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        if (i + 2 >= raw.size()) return false;
        const int hi = HexDigit(raw[i + 1]);
        const int lo = HexDigit(raw[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

HttpResponse NotFound() {
    return HttpResponse::Error(404, "not found");
}

} // namespace

std::unique_ptr<StaticSite> StaticSite::Open(const std::string& folder, std::string& error) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (!realpath(folder.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "web folder " + folder + " is not a readable folder";
        return nullptr;
    }
    std::string root = resolved;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return std::unique_ptr<StaticSite>(new StaticSite(std::move(root)));
}

HttpResponse StaticSite::Serve(std::string_view target, bool headOnly) const {
    const std::string_view rawPath = target.substr(0, target.find_first_of("?#"));
    std::string path;
    if (!DecodePath(rawPath, path)) return HttpResponse::Error(400, "malformed path");

    // Every segment must be an ordinary name: no "..", no ".", no hidden files.
    std::string_view rest = path;
    while (!rest.empty()) {
        rest.remove_prefix(1); // the '/'
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!segment.empty() && segment.front() == '.') return NotFound();
        if (segment.find('\\') != std::string_view::npos) return NotFound();
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (path.empty() || path.back() == '/') path += "index.html";

    std::string candidate = root + path;
    char resolved[PATH_MAX];
    if (!realpath(candidate.c_str(), resolved)) return NotFound();
    std::string real = resolved;
    struct stat st {};
    if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        real += "/index.html";
        if (!realpath(real.c_str(), resolved)) return NotFound();
        real = resolved;
    }
    if (real.size() <= root.size() || real.compare(0, root.size(), root) != 0 || real[root.size()] != '/')
        return NotFound();

    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return NotFound();
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return NotFound();
    }
    HttpResponse response;
    response.contentType = std::string(TypeOf(real));
    response.extraHeaders = "X-Content-Type-Options: nosniff\r\n";
    response.body.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < response.body.size()) {
        const ssize_t n = ::read(fd, response.body.data() + done, response.body.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    response.body.resize(done);
    response.headOnly = headOnly;
    return response;
}
