#pragma once
// "Play on another device": the settings' syncButton opens syncPanel, which shows this device's
// transfer code (syncCode) and a QR code of a link that opens the browser game with it, "I have a
// code" (syncEnter, which links with the code typed in syncField; a device with progress of its own
// asks first, in syncConfirmPanel), "Unlink this device" (syncUnlink) and "Forget my progress on the
// server" (syncForget); those two close the panel, since opening it makes a code. Closed by syncClose.
// The sync itself is app/SyncService's; a link or a delete goes on in the background and the panel
// says how it went when it is over (syncResult).

#include "app/SceneElements.h"

#include <memory>
#include <string>

namespace sw {

class Engine;
class Element;
class SyncService;
class Texture;

class SyncPanel {
  public:
    SyncPanel(Engine& engine, const SceneElements& elements, SyncService& sync, std::string webGameUrl);

    // The settings card's button and the panels over the screens (hidden).
    void Build(Element& settingsCard, Element& parent);
    void Open();
    // Before each frame: the settings' button and the panel speak the player's language.
    void BeforeFrame();
    // The browser game opened by a sync link: the panel opens with the link's code in its field, for
    // the player to confirm with syncEnter. No code of this device's own is made.
    void Offer(const std::string& code);
    // A key typed while the code field is open (letters, digits, '-'; "\b" takes one back).
    void Type(const std::string& text);
    bool Typing() const;
    // The link the QR code carries.
    std::string Link(const std::string& code) const;

  private:
    void ShowTexts();
    void DrawQr(const std::string& text);
    void LinkTyped(bool confirmed);
    void ShowLinkResult(const std::string& result);
    int Language() const;

    Engine& engine_;
    const SceneElements& e_;
    SyncService& sync_;
    std::string webUrl_;
    Element *panel_ = nullptr, *title_ = nullptr, *intro_ = nullptr, *code_ = nullptr, *qr_ = nullptr,
            *field_ = nullptr, *result_ = nullptr, *confirm_ = nullptr, *confirmText_ = nullptr;
    Element *enter_ = nullptr, *unlink_ = nullptr, *forget_ = nullptr;
    std::shared_ptr<Texture> qrTexture_;
    std::string typed_;
    int language_ = -1; // the language the texts were last set in
};

} // namespace sw
