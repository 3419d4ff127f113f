#include "scratch/ClearImage.h"

#include "platform/Animator.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "platform/Png.h"
#include "platform/SetCanvasBounds.h"
#include "platform/Texture.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sw {

namespace {

// Clamp to 0..1 where 0 / 0 (a touch exactly on the centre before the cover
// has a size) lands on the centre instead of becoming NaN.
float CoverCoordinate(float d) {
    const float v = (d + 1) * 0.5f;
    return std::isnan(v) ? 0.5f : Clamp01(v);
}

// Vector2.normalized: the zero vector for (near-)coincident points.
Vec2 Direction(Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    const float len = d.Length();
    return len > 1e-5f ? d * (1.0f / len) : Vec2{0, 0};
}

} // namespace

// --- Creation -------------------------------------------------------------------

void ClearImage::OnCreate() {
    Engine& engine = GetEngine();
    audioSource = &engine.Sound().CreatePlayer();
    if (texture) eraserMaxLife = static_cast<float>(texture->width() * texture->height()) * 0.25f;
    if (originalTexture)
        texturePixels.assign(originalTexture->Data(), originalTexture->Data() + originalTexture->ByteSize());
    if (eraser) {
        const size_t count = static_cast<size_t>(eraser->width()) * static_cast<size_t>(eraser->height());
        eraserAlpha.resize(count);
        const uint8_t* p = eraser->Data();
        for (size_t i = 0; i < count; ++i)
            eraserAlpha[i] = Texture::ToFloat(p[i * 4 + 3]);
    }
    eraserSize = static_cast<int>(std::sqrt(static_cast<double>(eraserAlpha.size())));
    eraserCurLife = eraserMaxLife;

    if (!texture || !originalTexture || !eraser)
        engine.GetLog().Write(
            "cover: the cover, pristine cover or brush texture is missing; scratching does nothing");
    else if (originalTexture->width() != texture->width() || originalTexture->height() != texture->height())
        engine.GetLog().Write("cover: the pristine cover differs in size from the cover; it cannot reset it");
    if (!(eraserSpace > 0))
        engine.GetLog().Write("cover: eraserSpace must be above 0; strokes make only their first dab");
}

// --- Level controller -----------------------------------------------------------------

void ClearImage::StartLevel(int pack) {
    if (saveGame) saveGame->TakeCovers(); // the pack's entry must hold its latest cover before it is read
    rect = GetElement().GetRect();
    if (ImagePart* image = GetElement().Image()) image->color = kWhite;
    canClear = true;

    Preferences& prefs = GetEngine().Prefs();
    const std::string key = PrefKeys::Ink(pack);
    if (prefs.HasKey(key))
        eraserCurLife = std::clamp(prefs.GetFloat(key), 0.0f, 1.0f) * eraserMaxLife;
    else
        eraserCurLife = eraserMaxLife;
    UpdateCoins(true);
    curPack = pack;

    const sheetsSave* sheet = saveGame ? saveGame->save.SheetFor(curPack) : nullptr;
    if (sheet && sheet->HasSavedCover() && texture) {
        if (DecodePngInto(sheet->bytes, *texture)) {
            texture->Apply();
        } else {
            GetEngine().GetLog().Write("cover: the saved cover of pack " + std::to_string(curPack) +
                                       " cannot be decoded or has the wrong size; using the pristine cover");
            ResetCover();
        }
    } else {
        ResetCover();
    }
    ComputeImgSize();
}

void ClearImage::ScreenChanged() {
    rect = GetElement().GetRect();
    ComputeImgSize();
}

void ClearImage::NextLevel() {
    canClear = true;
    if (ImagePart* image = GetElement().Image()) image->color = kWhite;
    ResetCover();
    eraserCurLife = eraserMaxLife;
    UpdateCoins(false);
}

float ClearImage::EndLevel() {
    canClear = false;
    if (saveGame) {
        saveGame->ResetSheet(curPack); // a cover of this level still being encoded is dropped
        saveGame->SaveSheets();
    }
    return InkFraction();
}

float ClearImage::InkFraction() const {
    return eraserMaxLife > 0 ? eraserCurLife / eraserMaxLife : 0;
}

// --- Drags ----------------------------------------------------------------------------

void ClearImage::OnBeginDrag(Vec2 screen) {
    if (!canClear) return;
    oldTouchPos = PosOnImage(screen);
    // Unmuted before the first dab, so that the sound it may start is heard.
    audioSource->SetMute(false);
    // eraserPos stays where the previous stroke's last interpolated dab was.
    if (eraserCurLife > 0) FillEraser(oldTouchPos);
}

void ClearImage::OnDrag(Vec2 screen) {
    if (!canClear) return;
    curTouchPos = PosOnImage(screen);
    if (eraserCurLife > 0) MoveEraser();
}

void ClearImage::OnEndDrag(Vec2 /*screen*/) {
    if (!canClear) return;
    audioSource->SetMute(true);
    GetEngine().Prefs().SetFloat(PrefKeys::Ink(curPack), InkFraction());
    if (!saveGame) return;
    if (encodeInBackground && texture) {
        // A copy of the pixels costs a fraction of a millisecond; the PNG is
        // made by the commit that also carries the ink key just set.
        std::vector<uint8_t> pixels(texture->Data(), texture->Data() + texture->ByteSize());
        saveGame->StoreCover(curPack, texture->width(), texture->height(), std::move(pixels));
        return;
    }
    if (sheetsSave* sheet = saveGame->save.SheetFor(curPack); sheet && texture) {
        std::vector<uint8_t> png = EncodePng(*texture);
        if (!png.empty()) {
            sheet->bytes = std::move(png);
            saveGame->MarkChanged(curPack);
        } else {
            GetEngine().GetLog().Write("cover: encoding the cover failed; its previous save is kept");
        }
    }
    saveGame->SaveSheets();
}

void ClearImage::FinishPendingCovers() {
    if (!saveGame) return;
    saveGame->TakeCovers();
    saveGame->Flush();
}

bool ClearImage::EncodingCovers() const {
    return saveGame && saveGame->CoversPending();
}

Vec2 ClearImage::PosOnImage(Vec2 screen) const {
    const Vec2 w = GetEngine().ScreenToWorld(screen);
    const Vec3 c = GetElement().WorldPosition();
    const Vec2 d{(w.x - c.x) / imgSize, (w.y - c.y) / imgSize};
    return {CoverCoordinate(d.x), CoverCoordinate(d.y)};
}

void ClearImage::MoveEraser() {
    // Measured against eraserPos (the previous interpolated dab, possibly of
    // an earlier stroke), stepping from oldTouchPos: a remainder shorter than
    // one step waits for the next move.
    if (!(eraserSpace > 0)) return;
    while ((curTouchPos - eraserPos).Length() > eraserSpace && eraserCurLife > 0) {
        const Vec2 dir = Direction(oldTouchPos, curTouchPos);
        eraserPos = oldTouchPos + dir * eraserSpace;
        oldTouchPos = eraserPos;
        FillEraser(eraserPos);
    }
}

// --- One dab ------------------------------------------------------------------------

void ClearImage::FillEraser(Vec2 p) {
    const float last = static_cast<float>(textureSize - 1);
    pixelTouchPos = {Nearest(p.x * last), Nearest(p.y * last)};
    eraserTouchPos = {pixelTouchPos.x - eraserSize / 2, pixelTouchPos.y - eraserSize / 2};

    if (texture && eraserSize > 0) {
        const int x0 = eraserTouchPos.x, y0 = eraserTouchPos.y;
        const int w = texture->width(), h = texture->height();
        const size_t size = static_cast<size_t>(eraserSize);
        // Locals, not fields: byte stores into the pixels could alias a field
        // and force the compiler to reload it for every pixel.
        float life = eraserCurLife;
        const float maxLife = eraserMaxLife;
        const float* mask = eraserAlpha.data();
        if (x0 >= 0 && y0 >= 0 && x0 + eraserSize <= w && y0 + eraserSize <= h) {
            // Wholly inside: straight to the alpha bytes, one dirty rectangle.
            uint8_t* data = texture->MutableData();
            for (size_t y = 0; y < size; ++y) {
                uint8_t* alpha =
                    data +
                    ((static_cast<size_t>(y0) + y) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 4 +
                    3;
                const float* m = mask + y * size;
                for (size_t x = 0; x < size; ++x) {
                    const float a = Texture::ToFloat(alpha[x * 4]);
                    const float after = a * (1 - m[x]);
                    life = std::clamp(life - (a - after), 0.0f, maxLife);
                    alpha[x * 4] = Texture::ToByte(after);
                }
            }
            texture->MarkDirty(x0, y0, x0 + eraserSize, y0 + eraserSize);
        } else {
            // Over an edge: clamp addressing, so brush pixels beyond it reach
            // the edge pixel (again, one after the other) and nothing outside.
            for (int y = 0; y < eraserSize; ++y)
                for (int x = 0; x < eraserSize; ++x) {
                    const float m = mask[static_cast<size_t>(y) * size + static_cast<size_t>(x)];
                    life = std::clamp(life - texture->ScaleAlpha(x0 + x, y0 + y, 1 - m), 0.0f, maxLife);
                }
        }
        eraserCurLife = life;
    }

    // Several dabs in one frame add no time after the first: "now" is the
    // game clock at the start of the frame.
    const double now = GetEngine().GetClock().gameTime;
    soundCurTime += now - soundOldTime;
    if (soundCurTime >= soundInterval) {
        if (!eraserSound.empty()) {
            const int i = GetEngine().GetRandom().Range(0, static_cast<int>(eraserSound.size()));
            audioSource->PlayOneShot(eraserSound[static_cast<size_t>(i)]);
        }
        soundCurTime = 0;
    }
    soundOldTime = now;

    if (texture) texture->Apply();
    UpdateCoins(false);
}

// --- Ink display ----------------------------------------------------------------------

void ClearImage::UpdateCoins(bool fastHide) {
    const float f = InkFraction();
    if (fillCoinsLine)
        if (ImagePart* bar = fillCoinsLine->Image()) bar->fillAmount = f;
    const size_t n = coinsImage.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* coin = coinsImage[i];
        if (!coin) continue;
        const float r = static_cast<float>(i) / static_cast<float>(n);
        if (f > r) {
            coin->ResetTrigger("hideFast");
            coin->ResetTrigger("hide");
            coin->SetTrigger("show");
        } else {
            coin->ResetTrigger("show");
            coin->SetTrigger(fastHide ? "hideFast" : "hide");
        }
    }
}

// --- Helpers ------------------------------------------------------------------------

void ClearImage::ResetCover() {
    if (!texture || texturePixels.size() != texture->ByteSize()) return;
    std::copy(texturePixels.begin(), texturePixels.end(), texture->MutableData());
    texture->MarkAllDirty();
    texture->Apply();
}

void ClearImage::ComputeImgSize() {
    // The cover's width from canvas units to world units: a canvas that
    // follows the height spans 1280 units over the screen's 10 world units;
    // one that follows the width spans 720 units over the screen's width.
    const int scale = SetCanvasBounds::Instance ? SetCanvasBounds::Instance->scale : 0;
    const ScreenInfo& screen = GetEngine().Stage();
    if (scale != 0)
        imgSize = rect.width / 1280 * 10;
    else
        imgSize =
            ((rect.width / 720) * 10 / static_cast<float>(screen.height)) * static_cast<float>(screen.width);
}

} // namespace sw
