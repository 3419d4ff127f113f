/*
 * Carries the comfort choices onto the scene. Building the object adds a hidden sign to each
 * slot's letter and gives the three switches their tap handlers. After that, Apply brings
 * switches, signs and tile layout in line with the current choices; the switches are also
 * refreshed right after a tap, while the signs wait for the next Apply.
 */
#include "app/ComfortLayout.h"

#include "level/AnswerParam.h"
#include "level/LevelView.h"
#include "level/SceneStyle.h"
#include "menu/PlaySounds.h"
#include "platform/Engine.h"
#include "scratch/ClearImage.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

#include <tuple>

namespace sw {

ComfortLayout::ComfortLayout(Engine& engine, const SceneElements& elements, const SceneComponents& components,
                             Comfort& comfort)
    : engine_(engine), e_(elements), c_(components), comfort_(comfort) {
    for (int i = 0; i < e_.level->SlotCount(); ++i) {
        Element& face = e_.level->Slot(i)->Child(AnswerParam::kFaceChild);
        // High contrast: a mistake shows a sign on the letter besides the red ring around it.
        Element& sign = style::Card(face, "mistakeSign:" + std::to_string(i), {1, 1}, {-13, -13}, {24, 24},
                                    style::kRed, 12);
        sign.Image()->style = ImageStyle::Circle;
        sign.Image()->raycastTarget = false;
        style::Label(sign, "mistakeSignText:" + std::to_string(i), "!", 20, style::kCard);
        sign.SetActive(false);
        // Signs are pushed in slot order, so mistakeSigns_[i] belongs to Slot(i); SyncMistakeSigns
        // relies on that match.
        mistakeSigns_.push_back(&sign);
    }

    const std::pair<Element*, bool ComfortChoices::*> switches[] = {
        {e_.largeTilesSwitch, &ComfortChoices::largeTiles},
        {e_.contrastSwitch, &ComfortChoices::highContrast},
        {e_.motionSwitch, &ComfortChoices::reducedMotion},
    };
    for (const auto& entry : switches) {
        bool ComfortChoices::*field = entry.second; // a copy: clang 14 captures no structured binding
        // The handler keeps this, so the layout must stay alive at the same address for as long as
        // the buttons can be tapped. All the choices are copied and one is flipped, so a tap on
        // contrast leaves tiles and motion as they were.
        entry.first->Button()->onClick = [this, field] {
            ComfortChoices c = comfort_.Choices();
            c.*field = !(c.*field);
            comfort_.Set(c);
            if (c_.sounds) c_.sounds->PlayButtonSound();
            SyncSwitches();
        };
    }
    SyncSwitches();
}

void ComfortLayout::SyncSwitches() {
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    const ComfortChoices& c = comfort_.Choices();
    const std::tuple<Element*, bool, const std::vector<std::string>*> switches[] = {
        {e_.largeTilesSwitch, c.largeTiles, &t.settingsLargeTiles},
        {e_.contrastSwitch, c.highContrast, &t.settingsContrast},
        {e_.motionSwitch, c.reducedMotion, &t.settingsMotion},
    };
    for (const auto& [button, on, name] : switches) {
        const std::string text =
            LangSystem::Text(*name, g) + LangSystem::Text(on ? t.settingsOn : t.settingsOff, g);
        TextPart& label = *button->Child(0).Text();
        // Apply comes through here before every layout, so the text is assigned only when it
        // differs.
        if (label.text != text) label.text = text;
        button->Image()->color = on ? style::kGreen : Color{0.93f, 0.93f, 0.97f, 1};
        label.color = on ? style::kCard : style::kInk;
    }
    // The language menu marks the language in use the way a switch shows "on".
    for (size_t i = 0; i < e_.languageChoices.size(); ++i) {
        Element& choice = *e_.languageChoices[i];
        const bool current = static_cast<int>(i) == g;
        choice.Image()->color = current ? style::kGreen : Color{0.93f, 0.93f, 0.97f, 1};
        choice.Child(0).Text()->color = current ? style::kCard : style::kInk;
    }
}

void ComfortLayout::Apply() {
    SyncSwitches();
    SyncMistakeSigns();
    // The size is copied before LayOut so that the test at the end can tell whether this pass
    // changed it. SetLargeTiles comes before LayOut so that the same pass already uses the current
    // choice.
    const Vec2 cover = e_.level->cover->sizeDelta;
    e_.level->SetLargeTiles(comfort_.Choices().largeTiles);
    e_.level->LayOut();
    // The cover's touch mapping follows its size.
    if (!(e_.level->cover->sizeDelta == cover) && c_.clear) c_.clear->ScreenChanged();
}

void ComfortLayout::SyncMistakeSigns() {
    const bool on = comfort_.Choices().highContrast;
    for (size_t i = 0; i < mistakeSigns_.size(); ++i) {
        const Element& slot = *e_.level->Slot(static_cast<int>(i));
        // Both conditions are needed: with high contrast off, or with the slot's mistake child
        // inactive, the sign is hidden.
        mistakeSigns_[i]->SetActive(on && slot.Child(AnswerParam::kMistakeChild).ActiveSelf());
    }
}

} // namespace sw
