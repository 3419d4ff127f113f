// The components of the scene: which element carries which, and the scene values they are given.
#include "app/GameScene.h"

#include "platform/Texture.h"

namespace sw {

using nlohmann::json;

void GameScene::WireComponents() {
    // Buttons with no game operation behind them yet still open and close their panels.
    if (Element* e = engine_.Find("settingsButton")) e->Button()->onClick = [this] { settingsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("languageButton")) e->Button()->onClick = [this] { languageMenu_->SetActive(true); };
    if (Element* e = engine_.Find("coinsButton")) e->Button()->onClick = [this] { buyCoinsPanel_->SetActive(true); };
    menuPanel->SetActive(true);
}

void GameScene::AfterStart() {}

void GameScene::BeforeFrame() {}

int GameScene::Settle(double) { return 0; }

Vec2 GameScene::CoverToScreen(Vec2 c) const {
    Rect r = engine_.ScreenRect(*cover);
    return {r.x + c.x * r.width, r.y + c.y * r.height};
}

void GameScene::SnapshotComponents(json&) {}

} // namespace sw
