/*
 * Turns an asset folder into what the game holds: a pack list parsed by Open, and texts, sprites
 * and sound clips read on request. Open must run first, since it sets the folder that relative
 * names are joined to. Sprites are shared through one cache keyed by file name, and a lazy sprite
 * moves between a waiting map and a tried map as Load decodes it and KeepDecoded drops its texture
 * again.
 */
#include "app/Assets.h"

#include "platform/AudioLoader.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"
#ifdef SW_HAVE_WEB
#include "platform/web/WebAudio.h"
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <unistd.h>

namespace sw {

namespace {

// Catalogue paths stay inside the asset folder: no absolute paths, no "..".
bool SafeRelative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The test is <= so that a trailing slash is caught: for "packs/" the second pass starts at 6,
    // the size of the string, and finds an empty part, refused like the one in "packs//1".
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part.empty()) return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

} // namespace

bool Assets::Open(const std::string& dir, std::string& error) {
    dir_ = dir;
    packs_.clear();
    auto text = ReadWholeFile(Path("packs.json"));
    if (!text) {
        error = "no pack catalogue at " + Path("packs.json");
        return false;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an array,
    // so the one test below covers both bad JSON and JSON of another kind.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array()) {
        error = "the pack catalogue " + Path("packs.json") + " is not a JSON array";
        return false;
    }
    for (const auto& p : j) {
        if (!p.is_object()) continue;
        PackInfo info;
        // A missing key or a value of another type takes the default, so the entry still becomes a
        // pack: an id written as the string "7" reads as 0.
        auto num = [&](const char* key, int def) {
            auto it = p.find(key);
            return it != p.end() && it->is_number_integer() ? it->get<int>() : def;
        };
        auto str = [&](const char* key) {
            auto it = p.find(key);
            return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        info.id = num("id", 0);
        info.minCompleteLevels = num("minCompleteLevels", 0);
        auto prem = p.find("premium");
        info.premium = prem != p.end() && prem->is_boolean() && prem->get<bool>();
        info.wordsPath = str("words");
        info.imagePath = str("image");
        info.theme = str("theme");
        if (auto pics = p.find("pictures"); pics != p.end() && pics->is_array())
            for (const auto& pic : *pics)
                if (pic.is_string() && SafeRelative(pic.get<std::string>())) info.picturePaths.push_back(pic);
        if (!SafeRelative(info.wordsPath)) info.wordsPath.clear();
        if (!SafeRelative(info.imagePath)) info.imagePath.clear();
        packs_.push_back(std::move(info));
    }
    return true;
}

std::string Assets::Path(const std::string& relative) const {
    return JoinPath(dir_, relative);
}

std::string Assets::Text(const std::string& relative, Log& log) const {
    if (relative.empty()) return {};
    auto t = ReadWholeFile(Path(relative));
    if (!t) {
        log.Write("asset missing: " + relative);
        return {};
    }
    return *t;
}

std::shared_ptr<Texture> Assets::LoadTexture(const std::string& relative, Log& log) const {
    auto bytes = ReadWholeFile(Path(relative));
    if (!bytes) {
        log.Write("asset missing: " + relative);
        return nullptr;
    }
    auto tex = DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (!tex) {
        log.Write("asset is not a readable PNG: " + relative);
        return nullptr;
    }
    return std::make_shared<Texture>(std::move(*tex));
}

SpriteRef Assets::Picture(const std::string& relative, Log& log) const {
    if (auto it = pictures_.find(relative); it != pictures_.end()) return it->second;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = relative;
    if (!relative.empty()) sprite->texture = LoadTexture(relative, log);
    // The sprite is cached even when its texture failed to load, so a missing file is logged once
    // and later calls return the same sprite.
    pictures_[relative] = sprite;
    return sprite;
}

SpriteRef Assets::LazyPicture(const std::string& relative) const {
    if (auto it = pictures_.find(relative); it != pictures_.end()) return it->second;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = relative;
    pictures_[relative] = sprite;
    // The raw pointer is the key that Load and Pending look up. The value beside it shares
    // ownership, so the address cannot pass to another sprite while the entry exists.
    lazy_[sprite.get()] = sprite;
    return sprite;
}

void Assets::Load(const SpriteRef& sprite, Log& log) const {
    auto it = lazy_.find(sprite.get());
    if (it == lazy_.end()) return;
    if (!it->second->name.empty()) it->second->texture = LoadTexture(it->second->name, log);
    // The entry is copied before the erase, which invalidates the iterator. A failed decode moves
    // over too, so Load does not retry it until KeepDecoded has put it back in lazy_.
    decoded_.insert(*it);
    lazy_.erase(it);
}

void Assets::KeepDecoded(const std::vector<const Sprite*>& keep) const {
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
            ++it;
            continue;
        }
        // The texture is dropped on the shared sprite itself, so every holder sees it go, and the
        // move back to lazy_ makes Pending true again. The loop goes on from the iterator that
        // erase returns.
        it->second->texture.reset();
        lazy_.insert(*it);
        it = decoded_.erase(it);
    }
}

ClipRef Assets::Sound(const std::string& name, Log& log) const {
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    const std::string relative = "sounds/" + name + ".opus";
#ifdef SW_HAVE_WEB
    // The browser's package leaves the sounds out: the page fetches and decodes them after the menu.
    auto encoded = std::make_shared<EncodedAudio>();
    encoded->path = relative;
    clip->encoded = std::move(encoded);
    WebAudio::Want(relative);
    (void)log;
#else
    std::string err;
    if (auto opus = LoadOpus(Path(relative), err)) {
        opus->path = relative;
        clip->encoded = std::make_shared<EncodedAudio>(std::move(*opus));
    } else if (const std::string wav = Path("sounds/" + name + ".wav"); FileExists(wav)) {
        // An asset folder of one's own may still hold WAV files.
        if (auto data = LoadWav(wav, err))
            clip->data = std::make_shared<AudioData>(std::move(*data));
        else
            log.Write("sound " + name + " not loaded: " + err);
    } else {
        log.Write("sound " + name + " not loaded: " + err);
    }
#endif
    // The pointer is never null: when nothing loaded, the clip still has its name, but neither
    // encoded nor data is set.
    return clip;
}

std::string Assets::DefaultDir(const char* argv0) {
    if (const char* env = std::getenv("SCRATCHWORD_ASSETS"); env && *env) return env;
    // Installed layout: <prefix>/bin/scratchword and <prefix>/share/scratchword/assets.
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length; -1 on
    // failure falls back to argv0.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
    // For /usr/bin/scratchword this gives /usr/bin, and the installed candidate becomes
    // /usr/bin/../share/scratchword/assets.
    std::string exeDir =
        exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
    for (const std::string& cand : {exeDir + "/assets", exeDir + "/../share/scratchword/assets"})
        if (FileExists(cand + "/packs.json")) return cand;
    return SW_SOURCE_ASSETS;
}

} // namespace sw
