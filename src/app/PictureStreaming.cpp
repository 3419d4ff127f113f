#include "app/PictureStreaming.h"

#include "level/LevelScript.h"
#include "platform/Element.h"

#include <algorithm>

namespace sw {

void PictureStreaming::BeforeFrame(const std::vector<const Sprite*>& alsoKeep) {
    const SpriteRef& shown = picture_.Image()->sprite;
    if (!shown) return;
    assets_.Load(shown, log_);
    std::vector<const Sprite*> keep = alsoKeep;
    keep.push_back(shown.get());
    const auto& images = level_.images;
    auto it = std::find(images.begin(), images.end(), shown);
    if (it != images.end() && ++it != images.end()) {
        assets_.Load(*it, log_);
        keep.push_back(it->get());
    }
#ifndef SW_HAVE_WEB
    // Only the shown picture and the next one stay decoded (about 1 MiB each). The browser keeps
    // them as before: there a dropped picture would be decoded again on the main thread, which its
    // frame budget has not been measured for.
    assets_.KeepDecoded(keep);
#endif
}

} // namespace sw
