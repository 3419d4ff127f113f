#include "app/GameScene.h"

#include "app/PictureStreaming.h"
#include "app/SceneAutomation.h"
#include "app/SceneBuilder.h"
#include "app/SceneWiring.h"
#include "platform/Http.h"

namespace sw {

GameScene::GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale)
    : engine_(engine), assets_(assets), options_(options), locale_(std::move(locale)) {}

GameScene::~GameScene() = default;

void GameScene::Build() {
    elements_ = SceneBuilder(engine_, assets_).Build();
    wiring_ = std::make_unique<SceneWiring>(engine_, assets_, options_, locale_, elements_);
    wiring_->Wire();
    const SceneComponents& c = wiring_->Components();
    automation_ = std::make_unique<SceneAutomation>(engine_, elements_, c);
    pictures_ = std::make_unique<PictureStreaming>(assets_, engine_.GetLog(), *elements_.picture, *c.level);
}

void GameScene::AfterStart() {
    wiring_->AfterStart();
}

void GameScene::BeforeFrame() {
    wiring_->Http().Poll();
    pictures_->BeforeFrame();
}

int GameScene::Settle(double timeoutSeconds) {
    return wiring_->Http().Settle(timeoutSeconds);
}

LevelScript* GameScene::Level() const {
    return wiring_ ? wiring_->Components().level : nullptr;
}

nlohmann::json GameScene::Snapshot() {
    return automation_->Snapshot();
}

Vec2 GameScene::CoverToScreen(Vec2 cover) const {
    return automation_->CoverToScreen(cover);
}

void GameScene::Tap(const std::string& name) {
    automation_->Tap(name);
}

bool GameScene::CloseTopPanel(bool close) {
    return automation_->CloseTopPanel(close);
}

} // namespace sw
