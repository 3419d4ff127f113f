/*
 * Finds the user's pictures folder and implements the default way of sharing a card: a PNG written
 * to disk and a text put on the clipboard. A folder set through SetShareFolder takes precedence
 * over the search.
 */
#include "platform/Backend.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace sw {

namespace {
// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs; only $HOME is expanded, and only an
// absolute result is taken.
std::string FromUserDirs(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of the one under home.
    if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
    if (config.empty()) return "";
    const auto text = ReadWholeFile(config + "/user-dirs.dirs");
    if (!text) return "";
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const std::string_view key = "XDG_PICTURES_DIR=\"";
        // The length check keeps the opening quote from also counting as the closing one: a line
        // that ends right after the key is skipped.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home /home/user, "$HOME/Pictures" loses its first 5 characters and becomes
        // /home/user/Pictures.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return "";
}
} // namespace

std::string PicturesFolder() {
    const std::string home = Env("HOME");
    if (std::string dir = Env("XDG_PICTURES_DIR"); !dir.empty() && dir[0] == '/') return dir;
    if (std::string dir = FromUserDirs(home); !dir.empty()) return dir;
    return home.empty() ? "" : home + "/Pictures";
}

Backend::Shared Backend::ShareCard(const std::vector<std::uint8_t>& png, const std::string& text,
                                   const std::string& fileName) {
    Shared out;
    const std::string folder = shareFolder_.empty() ? PicturesFolder() : shareFolder_;
    // The name is the caller's own (numbers and dashes); a separator in it is refused all the same.
    if (!folder.empty() && fileName.find('/') == std::string::npos && EnsureDirectory(folder)) {
        const std::string path = JoinPath(folder, fileName);
        // The path is reported only once the write has succeeded, so an empty where means that no
        // card was kept.
        if (WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())))
            out.where = path;
    }
    // The text is copied even when the card could not be written; the two results are independent.
    out.copied = CopyText(text);
    return out;
}

} // namespace sw
