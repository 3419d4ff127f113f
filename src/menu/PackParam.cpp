#include "menu/PackParam.h"

#include "menu/MainScript.h"
#include "platform/Engine.h"
#include "platform/Split.h"
#include "state/LangSystem.h"

#include <algorithm>

namespace sw {

namespace {

// The first component of type T in the tree under e, depth first.
template <class T> T* FindInTree(Element& e) {
    if (T* t = e.GetComponent<T>()) return t;
    for (int i = 0; i < e.ChildCount(); ++i)
        if (T* t = FindInTree<T>(e.Child(i))) return t;
    return nullptr;
}

Element* ChildAt(Element* e, int i) {
    return e && i < e->ChildCount() ? &e->Child(i) : nullptr;
}

std::string TextOf(const Element* e) {
    return e && e->Text() ? e->Text()->text : std::string();
}

void SetText(Element* e, std::string text) {
    if (e && e->Text()) e->Text()->text = std::move(text);
}

} // namespace

void PackParam::OnCreate() {
    Element& tile = GetElement();
    packImage = ChildAt(&tile, 0);
    completePanel = ChildAt(&tile, 1);
    completeFill = ChildAt(completePanel, 0);
    completeText = ChildAt(completePanel, 1);
    lockPanel = ChildAt(&tile, 2);
    lockText = ChildAt(lockPanel, 1);
    packName = ChildAt(&tile, 3);

    if (Engine* engine = tile.GetEngine()) {
        if (!mainScript) mainScript = FindInTree<MainScript>(engine->Root());
    }
    // The tile's own button opens the pack, unless the scene has given it something else to do.
    if (ButtonPart* b = tile.Button(); b && !b->onClick) b->onClick = [this] { OpenPack(); };
}

void PackParam::UpdatePack(int completeLevels) {
    Preferences& prefs = GetEngine().Prefs();
    const std::string key = PackKey();
    if (!isPremium && !prefs.HasKey(key) && completeLevels < minCompleteLevels) {
        if (completePanel) completePanel->SetActive(false);
        if (lockPanel) lockPanel->SetActive(true);
        SetText(lockText, std::to_string(completeLevels) + "/" + std::to_string(minCompleteLevels));
        isUnlock = false;
        return;
    }

    const int n = static_cast<int>(packImages.size());
    // A damaged key (negative, or beyond the pack) shows as the nearest real progress; a pack
    // without pictures shows empty instead of dividing by zero.
    const int s = std::clamp(prefs.GetInt(key), 0, std::max(n, 0));
    const float f = n > 0 ? static_cast<float>(s) / static_cast<float>(n) : 0.0f;

    if (!isPremium && f == 1.0f)
        if (ButtonPart* b = GetElement().Button()) b->interactable = false; // a finished pack stays shut

    if (completePanel) completePanel->SetActive(true);
    if (lockPanel) lockPanel->SetActive(false);
    if (completeFill) completeFill->SetSize({f * static_cast<float>(lineMaxSize), completeFill->Size().y});
    SetText(completeText, LangSystem::Percent(Nearest(f * 100.0f), prefs.GetInt(PrefKeys::kLanguage)));
    isUnlock = true;
}

void PackParam::ChangeLanguage(int language) {
    const lang& t = LangSystem::lng;
    if (isPremium)
        SetText(packName,
                LangSystem::Text(t.premiumPackNames, language) + " " + std::to_string(pack_id - 100));
    else
        SetText(packName, LangSystem::Text(t.packNames, language) + " " + std::to_string(pack_id));
}

void PackParam::OpenPack() {
    SpriteRef picture = packImage && packImage->Image() ? packImage->Image()->sprite : nullptr;
    if (!isUnlock) {
        if (mainScript) mainScript->OpenUnlockMenu(TextOf(packName), picture, minCompleteLevels);
        return;
    }
    const int s = GetEngine().Prefs().GetInt(PackKey());
    if (s >= static_cast<int>(packImages.size())) {
        GetEngine().GetLog().Write("level is complete!");
        return;
    }
    // A damaged negative key would point before the first level; nothing sensible opens there.
    if (s < 0) {
        GetEngine().GetLog().Write(PackKey() + " holds " + std::to_string(s) + ", not a level; not opening");
        return;
    }
    if (onOpen) onOpen({pack_id, Split(packWords, '\n'), packImages, TextOf(packName), picture});
}

std::string PackParam::Name() const {
    return TextOf(packName);
}
std::string PackParam::LockText() const {
    return TextOf(lockText);
}
std::string PackParam::PercentText() const {
    return TextOf(completeText);
}
float PackParam::FillWidth() const {
    return completeFill ? completeFill->Size().x : 0.0f;
}

} // namespace sw
