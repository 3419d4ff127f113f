/*
 * Routes one-shot sounds and mute changes from players through SoundSystem to an optional output.
 * The system owns the players and keeps mixer levels and a play history even without an output.
 */
#include "platform/Sound.h"

namespace sw {

void SoundPlayer::PlayOneShot(const ClipRef& clip, float volume) {
    if (clip) system_->Play(*this, *clip, volume);
}

void SoundPlayer::SetMute(bool mute) {
    if (mute_ == mute) return;
    mute_ = mute;
    system_->Mute(*this, mute);
}

SoundPlayer& SoundSystem::CreatePlayer() {
    // The id is the count before insertion (0, 1, 2); unique_ptr keeps returned references valid
    // when the vector grows.
    players_.push_back(std::make_unique<SoundPlayer>(*this, static_cast<int>(players_.size())));
    return *players_.back();
}

void SoundSystem::SetMixerFloat(const std::string& name, float db) {
    mixer_[name] = db;
    if (name == "sounds" && out_) out_->SetMasterDb(db);
}

float SoundSystem::GetMixerFloat(const std::string& name) const {
    auto it = mixer_.find(name);
    return it == mixer_.end() ? 0.0f : it->second;
}

void SoundSystem::Play(const SoundPlayer& p, const SoundClip& clip, float volume) {
    // Bounded history for tests and the automation snapshot.
    if (played_.size() > 10000) played_.erase(played_.begin(), played_.begin() + 5000);
    // Muted plays are recorded too; at 10001 entries, 5000 go first and this becomes the 5002nd.
    played_.push_back({clip.name, volume, p.Mute(), frame_});
    if (out_ && !p.Mute()) out_->Play(clip, volume, p.Id());
}

void SoundSystem::Mute(const SoundPlayer& p, bool mute) {
    if (out_) out_->SetMuted(p.Id(), mute);
}

} // namespace sw
