#pragma once
// The asset folder: the pack catalogue, text assets, pictures, sounds and textures the scene uses.
//
// Layout (paths in packs.json are relative to the asset folder):
//   packs.json        [{"id":1,"premium":false,"minCompleteLevels":0,"words":"packs/1/words.txt",
//                       "pictures":["packs/1/01.png",...],"image":"packs/1/tile.png"}, ...]
//   alphabet.txt      the alphabet list; lang.json the language file
//   cover.png, brush.png, sounds/*.opus (Ogg Opus), fonts/*.ttf, flags/0..7.png

#include "platform/Log.h"
#include "platform/Parts.h"
#include "platform/Sound.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

// Sound clips more than one part of the game names (sounds/<name>.wav): the level controller plays
// them and the browser also vibrates on them.
namespace clips {
inline constexpr const char* kWin = "win";     // the word is right
inline constexpr const char* kError = "error"; // the word is wrong
} // namespace clips

class Texture;

struct PackInfo {
    int id = 0;
    bool premium = false;
    int minCompleteLevels = 0;
    std::string wordsPath;
    std::vector<std::string> picturePaths;
    std::string imagePath;
    std::string theme;
};

class Assets {
  public:
    // Reads packs.json; false with one line in error when the catalogue itself is unusable.
    bool Open(const std::string& dir, std::string& error);
    const std::string& Dir() const { return dir_; }
    const std::vector<PackInfo>& Packs() const { return packs_; }

    std::string Path(const std::string& relative) const;
    // Whole text of an asset; "" (and one log line) when it is missing.
    std::string Text(const std::string& relative, Log& log) const;
    // A picture as a sprite named after its file; a missing or broken file gives a sprite without texture.
    SpriteRef Picture(const std::string& relative, Log& log) const;
    // The same, decoded only when Load() is first asked for it (level pictures: 150 of them would slow
    // the start, and a level shows one at a time).
    SpriteRef LazyPicture(const std::string& relative) const;
    // Whether a lazy picture has not been tried yet.
    bool Pending(const SpriteRef& sprite) const { return lazy_.count(sprite.get()) != 0; }
    // Decodes a lazy picture's texture if it has not been tried yet.
    void Load(const SpriteRef& sprite, Log& log) const;
    // Drops the decoded textures of every lazy picture but these (they are decoded again when
    // asked for), so that memory stays flat however many levels are played.
    void KeepDecoded(const std::vector<const Sprite*>& keep) const;
    // How many lazy pictures hold a decoded texture now.
    size_t DecodedLazyPictures() const { return decoded_.size(); }
    std::shared_ptr<Texture> LoadTexture(const std::string& relative, Log& log) const;
    // sounds/<name>.opus, kept compressed for the backend to decode (sounds/<name>.wav where an asset
    // folder of one's own has no .opus); in the browser only the path, fetched by the page.
    ClipRef Sound(const std::string& name, Log& log) const;

    // The default asset folder: $SCRATCHWORD_ASSETS, else beside the executable, else the source tree's.
    static std::string DefaultDir(const char* argv0);

  private:
    std::string dir_;
    std::vector<PackInfo> packs_;
    mutable std::map<std::string, SpriteRef> pictures_;
    mutable std::map<const Sprite*, std::shared_ptr<Sprite>> lazy_;    // not yet decoded
    mutable std::map<const Sprite*, std::shared_ptr<Sprite>> decoded_; // lazy ones decoded (or tried)
};

} // namespace sw
