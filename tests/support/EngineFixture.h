#pragma once
// A headless engine for component tests: build a scene under Root(), then Start() and step frames.

#include "platform/Engine.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw::test {

class EngineFixture : public ::testing::Test {
  protected:
    explicit EngineFixture(ScreenInfo screen = {}) : engine(backend, screen, 1234) {}

    Element& Root() { return engine.Root(); }
    void Start() { engine.CreateComponents(); }
    void Step(int frames = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i)
            engine.RunFrame(dt);
    }
    // A tap through the normal input path at the element's on-screen centre; runs one frame.
    // Returns the name of the button that took it, or "" when none did.
    std::string Tap(const Element& e, float dt = 1.0f / 60) {
        Rect r = engine.ScreenRect(e);
        return TapAt({r.x + r.width / 2, r.y + r.height / 2}, dt);
    }
    std::string TapAt(Vec2 screen, float dt = 1.0f / 60) {
        engine.ClearLastClick();
        engine.QueuePointer({PointerPhase::Down, screen});
        engine.QueuePointer({PointerPhase::Up, screen});
        engine.RunFrame(dt);
        return engine.LastClick();
    }
    // Names of the clips played since the start, in order.
    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const auto& p : const_cast<Engine&>(engine).Sound().Played())
            out.push_back(p.clip);
        return out;
    }
    std::vector<std::string> LogLines() { return engine.GetLog().Lines(); }

    HeadlessBackend backend;
    Engine engine;
};

} // namespace sw::test
