/*
 * Runs the dialog that links devices: it shows this device's transfer code as text and as a QR
 * code, and takes a code from another device. Typed characters gather in typed_; LinkTyped checks
 * them, asks first if progress would be replaced, and starts the link through SyncService, whose
 * answer ends in ShowLinkResult. Build must come before the other calls that touch the panel,
 * since they use the elements it creates.
 */
#include "app/SyncPanel.h"

#include "app/SyncService.h"
#include "level/SceneStyle.h"
#include "platform/Engine.h"
#include "platform/QrCode.h"
#include "platform/Texture.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"
#include "sync/TransferCode.h"

#include <cctype>

namespace sw {

using namespace style;

namespace {
constexpr int kQuiet = 4;        // light modules around the symbol, as scanners expect
constexpr int kModulePixels = 8; // texture pixels per module
constexpr Color kLight{0.93f, 0.93f, 0.97f, 1};
} // namespace

SyncPanel::SyncPanel(Engine& engine, const SceneElements& elements, SyncService& sync, std::string webGameUrl)
    : engine_(engine), e_(elements), sync_(sync), webUrl_(std::move(webGameUrl)) {}

// ShowTexts fills every label, so it is called only after both dialogs are complete. The dialogs
// are hidden last and wait for Open, Offer or LinkTyped.
void SyncPanel::Build(Element& settingsCard, Element& parent) {
    Element& open =
        Button(settingsCard, "syncButton", {0.5f, 1}, {0, -1000}, {480, 96}, kViolet, "", 30, kCard);
    open.Button()->onClick = [this] { Open(); };

    Element* card = nullptr;
    panel_ = &Dialog(parent, "syncPanel", {620, 1120}, &card);
    Element& close = Button(*card, "syncClose", {1, 1}, {-46, -46}, {72, 72}, kLight, "×", 48, kMuted);
    close.Button()->onClick = [this] { panel_->SetActive(false); };
    Element& titleBox = Box(*card, "syncTitleBox", {0.5f, 1}, {-20, -70}, {440, 70});
    title_ = &Label(titleBox, "syncTitle", "", 32, kInk);
    Element& introBox = Box(*card, "syncIntroBox", {0.5f, 1}, {0, -150}, {550, 80});
    intro_ = &Label(introBox, "syncIntro", "", 26, kMuted);
    qr_ = &Box(*card, "syncQr", {0.5f, 1}, {0, -380}, {340, 340});
    qr_->AddImage().raycastTarget = false;
    Element& codeBox = Box(*card, "syncCodeBox", {0.5f, 1}, {0, -595}, {550, 60});
    code_ = &Label(codeBox, "syncCode", "", 40, kInk);
    Element& fieldBox = Card(*card, "syncFieldBox", {0.5f, 1}, {0, -680}, {480, 70}, kLight, 16);
    field_ = &Label(fieldBox, "syncField", "", 34, kInk);
    enter_ = &Button(*card, "syncEnter", {0.5f, 1}, {0, -780}, {480, 92}, kGreen, "", 30, kCard);
    enter_->Button()->onClick = [this] { LinkTyped(false); };
    unlink_ = &Button(*card, "syncUnlink", {0.5f, 1}, {0, -890}, {480, 92}, kViolet, "", 28, kCard);
    // Both end with the panel closed: opening it again would make a code, and a record, at once.
    unlink_->Button()->onClick = [this] {
        sync_.Unlink();
        panel_->SetActive(false);
    };
    forget_ = &Button(*card, "syncForget", {0.5f, 1}, {0, -1000}, {480, 92}, kRed, "", 26, kCard);
    forget_->Button()->onClick = [this] {
        // The panel closes only once the service reports "ok"; any other answer keeps it open with
        // the offline message, so the player can try again.
        sync_.StartForget([this](const std::string& r) {
            if (r == "ok")
                panel_->SetActive(false);
            else
                result_->Text()->text = LangSystem::Text(LangSystem::lng.syncOffline, Language());
        });
    };
    Element& resultBox = Box(*card, "syncResultBox", {0.5f, 0}, {0, 30}, {550, 40});
    result_ = &Label(resultBox, "syncResult", "", 24, kMuted);

    // Asked before a device's own progress is replaced by the code's.
    confirm_ = &Dialog(parent, "syncConfirmPanel", {600, 520}, &card);
    Element& askBox = Box(*card, "syncConfirmBox", {0.5f, 1}, {0, -170}, {540, 260});
    confirmText_ = &Label(askBox, "syncConfirmText", "", 30, kInk);
    Element& yes = Button(*card, "syncConfirmYes", {0.5f, 0}, {-130, 90}, {220, 100}, kGreen, "", 34, kCard);
    Element& no = Button(*card, "syncConfirmNo", {0.5f, 0}, {130, 90}, {220, 100}, kRed, "", 34, kCard);
    // The question is closed first, then the same typed code goes through LinkTyped again, this
    // time with the question already answered.
    yes.Button()->onClick = [this] {
        confirm_->SetActive(false);
        LinkTyped(true);
    };
    no.Button()->onClick = [this] { confirm_->SetActive(false); };
    ShowTexts();
    panel_->SetActive(false);
    confirm_->SetActive(false);
}

int SyncPanel::Language() const {
    return engine_.Prefs().GetInt(PrefKeys::kLanguage);
}

std::string SyncPanel::Link(const std::string& code) const {
    return webUrl_ + "#sync=" + code;
}

// False while the question is up, so a caller that checks this cannot change the code between the
// question and its answer.
bool SyncPanel::Typing() const {
    return panel_ && panel_->ActiveInHierarchy() && !confirm_->ActiveInHierarchy();
}

void SyncPanel::Open() {
    const std::string code = sync_.ShowCode();
    code_->Text()->text = code;
    // With no code there is nothing to encode, and the empty string hides the QR box.
    DrawQr(code.empty() ? std::string() : Link(code));
    typed_.clear();
    field_->Text()->text = "";
    result_->Text()->text = "";
    ShowTexts();
    panel_->SetActive(true);
}

// Opens the panel with another device's code already in the field. Unlike Open, it shows the code
// held in the service's state instead of calling ShowCode. Nothing is linked until the player
// presses the button.
void SyncPanel::Offer(const std::string& code) {
    const std::string own = sync_.State().code;
    code_->Text()->text = own;
    DrawQr(own.empty() ? std::string() : Link(own));
    typed_.clear();
    // Goes through Type, so an offered code gets the same filtering, capitals and length limit as
    // one typed by hand.
    Type(code);
    result_->Text()->text = "";
    ShowTexts();
    panel_->SetActive(true);
}

void SyncPanel::BeforeFrame() {
    if (Language() != language_) ShowTexts();
}

void SyncPanel::ShowTexts() {
    const int g = Language();
    const lang& t = LangSystem::lng;
    // Until the table is read language_ stays as it was, and while it differs from the chosen
    // language BeforeFrame fills the labels again.
    if (!t.syncTitle.empty()) language_ = g; // once the language table is read
    title_->Text()->text = LangSystem::Text(t.syncTitle, g);
    intro_->Text()->text = LangSystem::Text(t.syncIntro, g);
    enter_->Child(0).Text()->text = LangSystem::Text(t.syncEnter, g);
    unlink_->Child(0).Text()->text = LangSystem::Text(t.syncUnlink, g);
    forget_->Child(0).Text()->text = LangSystem::Text(t.syncForget, g);
    confirmText_->Text()->text = LangSystem::Text(t.syncConfirm, g);
    if (Element* yes = engine_.Find("syncConfirmYes"))
        yes->Child(0).Text()->text = LangSystem::Text(t.yesText, g);
    if (Element* no = engine_.Find("syncConfirmNo"))
        no->Child(0).Text()->text = LangSystem::Text(t.noText, g);
    if (Element* open = engine_.Find("syncButton"))
        open->Child(0).Text()->text = LangSystem::Text(t.syncTitle, g);
}

void SyncPanel::DrawQr(const std::string& text) {
    qr_->SetActive(!text.empty());
    if (text.empty()) return;
    auto qr = QrCode::Encode(text);
    if (!qr) return;
    // Each module a square of pixels, so that the texture's filtering blurs only their edges.
    const int modules = qr->Size() + 2 * kQuiet, side = modules * kModulePixels;
    qrTexture_ = std::make_shared<Texture>(side, side);
    std::vector<Color> pixels(static_cast<size_t>(side) * side, kWhite);
    // The texture's rows run from the bottom up, the symbol's from the top down.
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px)
            if (qr->Dark(px / kModulePixels - kQuiet, py / kModulePixels - kQuiet))
                pixels[static_cast<size_t>(side - 1 - py) * side + px] = {0, 0, 0, 1};
    qrTexture_->SetPixels(pixels);
    qrTexture_->Apply();
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "syncQr";
    sprite->texture = qrTexture_;
    qr_->Image()->sprite = sprite;
}

// Takes typed or pasted text character by character: a backspace removes the last one, letters and
// digits are put in capitals, hyphens are kept and the rest is ignored. At 24 characters, hyphens
// included, further ones are dropped.
void SyncPanel::Type(const std::string& text) {
    for (char ch : text) {
        if (ch == '\b') {
            if (!typed_.empty()) typed_.pop_back();
        } else if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-') {
            if (typed_.size() < 24) typed_ += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
    }
    field_->Text()->text = typed_;
}

void SyncPanel::LinkTyped(bool confirmed) {
    // Only a whole code is worth the question.
    if (!TransferCode::Normalize(typed_)) return ShowLinkResult("bad");
    if (!confirmed && sync_.HasOwnProgress()) {
        ShowTexts();
        confirm_->SetActive(true);
        return;
    }
    // One link at a time: another press while the service is still busy does nothing.
    if (sync_.Linking()) return;
    sync_.StartLink(typed_, [this](const std::string& r) { ShowLinkResult(r); });
}

void SyncPanel::ShowLinkResult(const std::string& r) {
    const lang& t = LangSystem::lng;
    // Any answer other than the three named here is shown as being offline.
    const std::vector<std::string>& said = r == "linked"    ? t.syncLinked
                                           : r == "unknown" ? t.syncUnknown
                                           : r == "bad"     ? t.syncBad
                                                            : t.syncOffline;
    result_->Text()->text = LangSystem::Text(said, Language());
    if (r != "linked") return;
    // Linking can change this device's code, so the text and the QR code are refreshed from the
    // service's state. After a failure the typed code stays in the field to be corrected.
    code_->Text()->text = sync_.State().code;
    DrawQr(Link(sync_.State().code));
    typed_.clear();
    field_->Text()->text = "";
}

} // namespace sw
