#include "app/PictureStreaming.h"

#include "level/LevelScript.h"
#include "platform/Element.h"

#include <algorithm>

namespace sw {

void PictureStreaming::BeforeFrame() {
    const SpriteRef& shown = picture_.Image()->sprite;
    if (!shown) return;
    assets_.Load(shown, log_);
    const auto& images = level_.images;
    auto it = std::find(images.begin(), images.end(), shown);
    if (it != images.end() && ++it != images.end()) assets_.Load(*it, log_);
}

} // namespace sw
