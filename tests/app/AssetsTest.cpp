// Level pictures: decoded when asked for, and dropped again when they leave the shown and next level,
// so memory stays flat however many levels are played.
#include "app/Assets.h"
#include "platform/Log.h"
#include "platform/Texture.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

TEST(AssetsTest, OnlyTheKeptLevelPicturesStayDecoded) {
    Assets assets;
    std::string error;
    ASSERT_TRUE(assets.Open(SW_SOURCE_ASSETS_DIR, error)) << error;
    Log log;
    std::vector<SpriteRef> level;
    for (const PackInfo& p : assets.Packs())
        for (const std::string& pic : p.picturePaths)
            if (level.size() < 12) level.push_back(assets.LazyPicture(pic));
    ASSERT_EQ(level.size(), 12u);
    EXPECT_EQ(assets.DecodedLazyPictures(), 0u) << "nothing is decoded before it is asked for";
    // Level after level, as the picture streaming does it: the shown one and the next.
    for (size_t i = 0; i + 1 < level.size(); ++i) {
        assets.Load(level[i], log);
        assets.Load(level[i + 1], log);
        assets.KeepDecoded({level[i].get(), level[i + 1].get()});
        EXPECT_EQ(assets.DecodedLazyPictures(), 2u);
        EXPECT_TRUE(level[i]->texture && level[i + 1]->texture);
        if (i > 0) {
            EXPECT_FALSE(level[i - 1]->texture) << "the level before is dropped";
        }
    }
    // A dropped picture shown again is decoded again.
    assets.Load(level[0], log);
    ASSERT_TRUE(level[0]->texture);
    EXPECT_GT(level[0]->texture->width(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace sw
