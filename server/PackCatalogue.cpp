/*
 * Turns a JSON list of packs into a map from pack id to picture count, which then answers whether
 * a pack and level exist. Loading fails with null and a reason if the file is unreadable, not an
 * array or leaves no usable entry. Lookups use only the map, so later edits to the file need
 * another load.
 */
#include "PackCatalogue.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace {

// The file's bytes, or false with the reason (the system's words for it).
bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file";
        return false;
    }
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Copied before the close, which may overwrite errno.
        if (n < 0) error = std::strerror(errno);
        ::close(fd);
        return n == 0;
    }
}

} // namespace

std::unique_ptr<PackCatalogue> PackCatalogue::Load(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadWhole(path, text, error)) {
        error = "cannot read the pack list " + path + ": " + error;
        return nullptr;
    }
    // With exceptions off, malformed text gives a discarded value, which the array check also
    // rejects.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_array()) {
        error = "the pack list " + path + " is not a JSON array";
        return nullptr;
    }
    auto catalogue = std::make_unique<PackCatalogue>();
    for (const auto& pack : j) {
        if (!pack.is_object()) continue;
        const auto id = pack.find("id");
        const auto pictures = pack.find("pictures");
        if (id == pack.end() || !id->is_number_integer() || pictures == pack.end() || !pictures->is_array())
            continue;
        const auto value = id->get<std::int64_t>();
        // Checked while still 64 bits wide: 4294967297 would otherwise narrow to pack 1.
        if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) continue;
        // A repeated id keeps its last count; an empty "pictures" stores 0, so Has refuses its
        // every level.
        catalogue->levels[static_cast<std::int32_t>(value)] = static_cast<std::int32_t>(pictures->size());
    }
    if (catalogue->levels.empty()) {
        error = "the pack list " + path + " names no pack";
        return nullptr;
    }
    return catalogue;
}

bool PackCatalogue::Has(std::int32_t pack, std::int32_t level) const {
    const auto it = levels.find(pack);
    // With 20 pictures, levels 1 to 20 pass; 0 and 21 do not.
    return it != levels.end() && level >= 1 && level <= it->second;
}

} // namespace sw
