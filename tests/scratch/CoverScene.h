#pragma once
// A level screen reduced to what the cover needs: the layout component, the
// pack the level controller would open, the save owner, the cover with its
// textures, five coin indicators and the ink bar.

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/SetCanvasBounds.h"
#include "platform/Texture.h"
#include "scratch/ClearImage.h"
#include "state/SaveGame.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {

// A side x side texture of one colour.
inline std::shared_ptr<Texture> SolidTexture(int side, Color c) {
    auto t = std::make_shared<Texture>(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t->SetPixel(x, y, c);
    t->Apply();
    t->TakeUploadRect();
    return t;
}

// The cover: opaque, with a colour that differs per pixel so that misplaced writes show.
inline std::shared_ptr<Texture> PatternCover(int side) {
    auto t = std::make_shared<Texture>(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t->SetPixel(x, y, {static_cast<float>(x) / side, static_cast<float>(y) / side, 0.5f, 1});
    t->Apply();
    t->TakeUploadRect();
    return t;
}

// A round brush: strength 1 inside the radius, 0 outside (soft = false), or falling smoothly to 0.
inline std::shared_ptr<Texture> RoundBrush(int side, bool soft) {
    auto t = std::make_shared<Texture>(side, side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const float m =
                soft ? (d >= 1 ? 0 : 0.5f * (1 + std::cos(d * 3.14159265f))) : (d < 1 ? 1.f : 0.f);
            t->SetPixel(x, y, {1, 1, 1, m});
        }
    return t;
}

struct CoverSceneConfig {
    int coverSide = 64;
    std::shared_ptr<Texture> brush; // default: a hard 8 x 8 square
    std::string dataDir;            // empty: the save record stays in memory
    int pack = 3;
    bool background = false; // the stroke end's PNG off the main thread, as the game has it
};

inline CoverSceneConfig WithBrush(std::shared_ptr<Texture> brush) {
    CoverSceneConfig c;
    c.brush = std::move(brush);
    return c;
}

// Builds the scene under root and wires the components; the caller creates them.
struct CoverScene {
    CoverScene(Engine& engine, const CoverSceneConfig& config) : engine(&engine) {
        Element& root = engine.Root();
        bounds = &root.AddComponent<SetCanvasBounds>();
        SetPack(config.pack);
        Element& saveElement = root.AddChild("save");
        save = &saveElement.AddComponent<SaveGame>();
        save->dataDir = config.dataDir;
        save->writeInBackground = false;

        cover = &root.AddChild("cover");
        cover->sizeDelta = {320, 320};
        cover->localScale = {2, 2, 1}; // own rect half the shown size, as the game's scene has it
        cover->AddImage();
        inkBar = &root.AddChild("inkBar");
        inkBar->AddImage().raycastTarget = false;
        for (int i = 0; i < 5; ++i)
            coins.push_back(&AddCoinIndicatorAnimator(root.AddChild("coin" + std::to_string(i)), true));

        clear = &cover->AddComponent<ClearImage>();
        clear->saveGame = save;
        clear->originalTexture = PatternCover(config.coverSide);
        clear->texture = PatternCover(config.coverSide);
        clear->eraser = config.brush ? config.brush : SolidTexture(8, {1, 1, 1, 1});
        clear->textureSize = config.coverSide;
        clear->eraserSpace = 0.05f;
        clear->fillCoinsLine = inkBar;
        clear->coinsImage = coins;
        clear->eraserSound = {std::make_shared<SoundClip>(SoundClip{"scratch1", nullptr}),
                              std::make_shared<SoundClip>(SoundClip{"scratch2", nullptr})};
        clear->soundInterval = 0.1f;
        clear->encodeInBackground = config.background;
        cover->Image()->sprite = std::make_shared<Sprite>(Sprite{"cover", clear->texture});
    }

    // The pack the next StartLevel(pack) opens, as the level controller would pass it.
    void SetPack(int p) { pack = p; }

    // The screen pixel over cover coordinate (u, v), from where the cover is shown.
    Vec2 ScreenAt(float u, float v) const {
        Rect r = engine->ScreenRect(*cover);
        return {r.x + u * r.width, r.y + v * r.height};
    }
    // The screen pixel whose dab is centred on cover pixel (px, py).
    Vec2 ScreenAtPixel(int px, int py) const {
        const float last = static_cast<float>(clear->textureSize - 1);
        return ScreenAt(px / last, py / last);
    }

    int ClearedPixels() const {
        int n = 0;
        const Texture& t = *clear->texture;
        for (size_t i = 3; i < t.ByteSize(); i += 4)
            n += t.Data()[i] == 0;
        return n;
    }

    Engine* engine;
    SetCanvasBounds* bounds = nullptr;
    int pack = 0;
    SaveGame* save = nullptr;
    Element* cover = nullptr;
    Element* inkBar = nullptr;
    std::vector<Animator*> coins;
    ClearImage* clear = nullptr;
};

} // namespace sw::test
