/*
 * Answers requests for files below one folder fixed at startup. Serve decodes the path, rejects
 * hidden and dotted segments, resolves symbolic links and requires the result to lie inside the
 * root before opening it. It then looks for precompressed .br and .gz siblings, picks one the
 * client accepts, and derives the entity tag and headers from the file chosen. A matching
 * If-None-Match ends in a 304 without a body. Refusals inside the folder look the same as missing
 * files: 404.
 */
#include "StaticSite.h"

#include "HexDigit.h"
#include "HttpText.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace {

struct TypeEntry {
    std::string_view extension;
    std::string_view type;
};

// Replies carry nosniff, so browsers go by this type instead of guessing; a new kind of script or
// style sheet needs an entry. Order is free, since no extension here is the ending of another.
// Matching is case-sensitive.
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

// Decodes exactly once and appends to out: "%41" gives 4 * 16 + 1 = 65, 'A', while "%252e" gives
// the text "%2e" and not a dot. A '+' stays a '+'. After a false return out holds only the part
// decoded so far.
bool DecodePath(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // Both digits must be there: "%4" at the end of the path is refused.
        if (i + 2 >= raw.size()) return false;
        const int hi = HexDigit(raw[i + 1]);
        const int lo = HexDigit(raw[i + 2]);
        // %00 is refused as well, because a zero byte would cut the path short once it is passed
        // on as a C string.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Opens a regular file for reading without ever blocking: a FIFO or device
// planted in the folder is refused instead of stalling the loop.
std::shared_ptr<const FileBody> OpenRegular(const std::string& path, struct stat& st) {
    // The callers pass a path with its links already resolved, so O_NOFOLLOW only bites when the
    // last component has become a link since then.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return nullptr;
    // Checks the open descriptor and not the path, so st describes the very file that will be
    // sent.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<const FileBody>(fd, st.st_size);
}

std::string Hex(unsigned long long value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Runs at least once so that 0 gives "0" and not an empty string; 255 gives "ff".
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Changes whenever the file is replaced or rewritten; the encoding is part of
// it because the bytes differ.
std::string EntityTag(const struct stat& st, std::string_view coding) {
    std::string tag = "\"" + Hex(static_cast<unsigned long long>(st.st_size)) + "-" +
                      Hex(static_cast<unsigned long long>(st.st_mtim.tv_sec)) + "." +
                      Hex(static_cast<unsigned long long>(st.st_mtim.tv_nsec)) + "-" +
                      Hex(static_cast<unsigned long long>(st.st_ino));
    if (!coding.empty()) tag += "-" + std::string(coding);
    return tag + "\"";
}

// If-None-Match: "*" or a comma-separated list of tags, weak ones compared weakly.
bool TagMatches(std::string_view ifNoneMatch, std::string_view tag) {
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        std::string_view item = TrimOws(ifNoneMatch.substr(0, comma));
        if (item == "*") return true;
        // A cache may hand our tag back marked weak; dropping W/ lets it match all the same.
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == tag) return true;
        ifNoneMatch = comma == std::string_view::npos ? std::string_view{} : ifNoneMatch.substr(comma + 1);
    }
    return false;
}

HttpResponse NotFound() {
    return HttpResponse::Error(404, "not found");
}

} // namespace

std::unique_ptr<StaticSite> StaticSite::Open(const std::string& folder, std::string& error) {
    char resolved[PATH_MAX];
    struct stat st {};
    // The root is stored with its links resolved, because Resolve compares it with paths that are
    // resolved too. A root reached through a link would otherwise match nothing.
    if (!realpath(folder.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "web folder " + folder + " is not a readable folder";
        return nullptr;
    }
    std::string root = resolved;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return std::unique_ptr<StaticSite>(new StaticSite(std::move(root)));
}

// Recognises names such as app.3f2a9c1b.js, where the part between the last two dots has at least
// 8 lowercase hex digits. Serve lets these be cached for a year as immutable, so their content
// must not change under the same name.
bool StaticSite::IsHashedName(std::string_view name) {
    const std::size_t last = name.rfind('.');
    // A dot at position 0 is refused here too, as last - 1 would wrap around below.
    if (last == std::string_view::npos || last == 0) return false;
    const std::size_t before = name.rfind('.', last - 1);
    if (before == std::string_view::npos || before == 0) return false;
    const std::string_view hash = name.substr(before + 1, last - before - 1);
    if (hash.size() < 8) return false;
    for (char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// An entry naming the coding decides at once, wherever it stands; "*" counts only when none does.
// For br, "br;q=0, *" gives false, "gzip, *;q=0.5" true, and an empty header false.
bool StaticSite::Accepts(std::string_view acceptEncoding, std::string_view coding) {
    bool star = false;
    while (!acceptEncoding.empty()) {
        const std::size_t comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding =
            comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
        const std::size_t semi = item.find(';');
        const std::string_view name = TrimOws(item.substr(0, semi));
        bool zero = false;
        if (semi != std::string_view::npos) {
            std::string_view param = TrimOws(item.substr(semi + 1));
            if (param.starts_with("q=") || param.starts_with("Q=")) {
                param.remove_prefix(2);
                // q=0, q=0.0, q=0.000: refused; anything else is some preference.
                zero = !param.empty() && param.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        if (IEquals(name, coding)) return !zero;
        if (name == "*") star = !zero;
    }
    return star;
}

// Also false when the path does not exist, since realpath() fails then; callers turn both cases
// into a 404.
bool StaticSite::Resolve(const std::string& path, std::string& real) const {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return false;
    real = resolved;
    // The slash test keeps neighbours out: with the root /srv/web, the path /srv/website/a begins
    // with the same text but has 's' where the '/' must be.
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

HttpResponse StaticSite::Serve(const HttpRequest& request) const {
    const std::string_view target = request.target;
    const std::string_view rawPath = target.substr(0, target.find_first_of("?#"));
    std::string path;
    // Decoding comes before the segment checks, so an encoded "%2e%2e" or "%2F" is judged as the
    // dots or slash it stands for.
    if (!DecodePath(rawPath, path)) return HttpResponse::Error(400, "malformed path");

    // Every segment must be an ordinary name: no "..", no ".", no hidden files.
    std::string_view rest = path;
    while (!rest.empty()) {
        rest.remove_prefix(1); // the '/'
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!segment.empty() && segment.front() == '.') return NotFound();
        if (segment.find('\\') != std::string_view::npos) return NotFound();
        // Keeps the slash at the front for the next turn: "/a/b" yields "a", leaves "/b", then
        // yields "b".
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (path.empty() || path.back() == '/') path += "index.html";

    std::string real;
    if (!Resolve(root + path, real)) return NotFound();
    struct stat st {};
    if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder asked for without its final slash gets its index page directly, with no
        // redirect. The page is resolved again because index.html may itself be a link that leads
        // outside.
        if (!Resolve(real + "/index.html", real)) return NotFound();
    }
    auto file = OpenRegular(real, st);
    if (!file) return NotFound();

    // A sibling counts only when it too is a regular file inside the folder.
    const auto sibling = [&](const char* suffix,
                             struct stat& siblingStat) -> std::shared_ptr<const FileBody> {
        std::string siblingReal;
        if (!Resolve(real + suffix, siblingReal)) return nullptr;
        return OpenRegular(siblingReal, siblingStat);
    };
    struct stat brStat {
    }, gzStat{};
    // Both are looked up whatever the client accepts, because their mere existence decides the
    // Vary header.
    auto br = sibling(".br", brStat);
    auto gz = sibling(".gz", gzStat);
    // Must be read before the moves below, which empty br or gz.
    const bool hasSibling = br || gz;

    std::string_view coding;
    // Brotli wins whenever it is accepted; the client's q values can rule a coding out but do not
    // rank the two.
    if (br && Accepts(request.acceptEncoding, "br")) {
        coding = "br";
        file = std::move(br);
        st = brStat;
    } else if (gz && Accepts(request.acceptEncoding, "gzip")) {
        coding = "gzip";
        file = std::move(gz);
        st = gzStat;
    }

    // Name and type come from the plain file, so app.js.br is still sent as JavaScript with the
    // cache rule of app.js.
    const std::string_view fileName = std::string_view(real).substr(real.rfind('/') + 1);
    const std::string tag = EntityTag(st, coding);
    std::string headers = "X-Content-Type-Options: nosniff\r\n";
    headers += IsHashedName(fileName) ? "Cache-Control: public, max-age=31536000, immutable\r\n"
                                      : "Cache-Control: no-cache\r\n";
    headers += "ETag: " + tag + "\r\n";
    // Sent with the plain file too, so a shared cache does not give one client's variant to
    // another that cannot read it.
    if (hasSibling) headers += "Vary: Accept-Encoding\r\n";

    HttpResponse response;
    response.contentType = std::string(TypeOf(real));
    response.extraHeaders = std::move(headers);
    // Compared with the tag of the chosen variant, so a copy held in another coding does not
    // match. The 304 still carries the caching headers, the tag and Vary.
    if (!request.ifNoneMatch.empty() && TagMatches(request.ifNoneMatch, tag)) {
        response.status = 304;
        return response;
    }
    if (!coding.empty()) response.extraHeaders += "Content-Encoding: " + std::string(coding) + "\r\n";
    response.file = std::move(file);
    // HEAD takes the same path as GET up to here, so both get the same headers.
    response.headOnly = request.method == "HEAD";
    return response;
}

} // namespace sw
