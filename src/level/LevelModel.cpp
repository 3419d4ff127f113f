#include "level/LevelModel.h"

#include "level/DealSource.h"

#include <algorithm>

namespace sw {

namespace {
const std::string kNoLabel;
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}
} // namespace

LevelModel::LevelModel(std::vector<std::string> wordLetters, std::vector<std::string> labels)
    : letters_(std::move(wordLetters)), labels_(std::move(labels)), answer_(letters_.size(), -1),
      inPool_(labels_.size(), 1) {}

std::vector<std::string> LevelModel::Deal(const std::vector<std::string>& wordLetters,
                                          const std::vector<std::string>& alphabet, int pool,
                                          DealSource& random) {
    std::vector<std::string> labels(At(pool));
    for (const std::string& c : wordLetters) {
        int i = random.Below(pool);
        while (!labels[At(i)].empty())
            i = random.Below(pool);
        labels[At(i)] = c;
    }
    for (std::string& label : labels)
        if (label.empty()) label = alphabet[At(random.Below(static_cast<int>(alphabet.size())))];
    return labels;
}

bool LevelModel::InPool(int tile) const {
    return tile >= 0 && tile < PoolSize() && inPool_[At(tile)] == 1;
}

void LevelModel::ToPool(int tile, Changes& c) {
    inPool_[At(tile)] = 1;
    c.steps.push_back({Change::TileBack, tile});
}

void LevelModel::OutOfPool(int tile, Changes& c) {
    inPool_[At(tile)] = 0;
    c.steps.push_back({Change::TileOut, tile});
}

const std::string& LevelModel::SlotLabel(int slot) const {
    if (slot < 0 || slot >= Length() || answer_[At(slot)] < 0) return kNoLabel;
    return labels_[At(answer_[At(slot)])];
}

LevelModel::Changes LevelModel::Place(int tile) {
    Changes c;
    // A tile already placed (or taken out by a hint) is not in the pool and cannot be placed twice.
    if (!InPool(tile)) return c;
    const auto empty = std::find(answer_.begin(), answer_.end(), -1);
    if (empty == answer_.end()) return c;
    *empty = tile;
    c.steps.push_back({Change::SlotFilled, static_cast<int>(empty - answer_.begin())});
    OutOfPool(tile, c);
    return c;
}

LevelModel::Changes LevelModel::Remove(int slot) {
    Changes c;
    if (slot < 0 || slot >= Length()) return c;
    const int t = answer_[At(slot)];
    if (t < 0 || slot < hintLetters_) return c;
    ToPool(t, c);
    c.steps.push_back({Change::SlotEmptied, slot});
    answer_[At(slot)] = -1;
    c.emptied = true;
    return c;
}

LevelModel::Changes LevelModel::RemoveAll() {
    Changes all;
    for (int i = hintLetters_; i < Length(); ++i) {
        Changes one = Remove(i);
        all.steps.insert(all.steps.end(), one.steps.begin(), one.steps.end());
        all.emptied = all.emptied || one.emptied;
    }
    return all;
}

LevelModel::Changes LevelModel::HintOneLetter() {
    Changes c;
    const int h = hintLetters_;
    if (h < 0 || h >= Length()) return c; // every slot fixed: nothing left to place
    const std::string& letter = letters_[At(h)];
    const int t = answer_[At(h)];
    bool placed = false;

    // First a tile of that letter still in the pool.
    for (int i = 0; i < PoolSize() && !placed; ++i) {
        if (labels_[At(i)] != letter || inPool_[At(i)] != 1) continue;
        placed = true;
        if (t >= 0 && labels_[At(t)] == letter) break; // already right: only fixed
        if (t < 0) {
            c.steps.push_back({Change::SlotFilled, h});
        } else {
            ToPool(t, c); // the wrong letter goes back to the pool
            c.steps.push_back({Change::SlotRetext, h});
        }
        OutOfPool(i, c);
        answer_[At(h)] = i;
    }
    // Else the letter sits in a later slot: it moves over.
    for (int j = h; j < Length() && !placed; ++j) {
        const int moved = answer_[At(j)];
        if (moved < 0 || labels_[At(moved)] != letter) continue;
        placed = true;
        if (j == h) break;
        c.steps.push_back({Change::SlotEmptied, j});
        c.steps.push_back({Change::SlotFilled, h});
        if (t >= 0) ToPool(t, c);
        answer_[At(h)] = moved;
        answer_[At(j)] = -1;
    }
    // Every letter of the word has a tile of its own, so one search finds it; a level built otherwise
    // is left as it is.
    if (!placed) return c;
    hintLetters_ = h + 1;
    c.fixedSlot = h;
    return c;
}

LevelModel::Changes LevelModel::KeepWordLetters() {
    Changes c;
    std::vector<bool> used(letters_.size(), false);
    // Marks the first unclaimed position of the word holding this letter; false when none is left.
    const auto claim = [&](const std::string& label) -> bool {
        for (std::size_t p = 0; p < letters_.size(); ++p) {
            if (used[p] || letters_[p] != label) continue;
            used[p] = true;
            return true;
        }
        return false;
    };
    for (int i = 0; i < Length(); ++i) {
        const int t = answer_[At(i)];
        if (t < 0 || claim(labels_[At(t)])) continue;
        // Out of the slot and out of play: the tile does not return to the pool.
        c.steps.push_back({Change::SlotEmptied, i});
        answer_[At(i)] = -1;
        c.emptied = true;
    }
    for (int k = 0; k < PoolSize(); ++k) {
        if (inPool_[At(k)] != 1 || claim(labels_[At(k)])) continue;
        OutOfPool(k, c);
    }
    return c;
}

bool LevelModel::Full() const {
    return std::none_of(answer_.begin(), answer_.end(), [](int id) { return id < 0; });
}

std::string LevelModel::Answer() const {
    std::string out;
    for (int i = 0; i < Length(); ++i)
        out += SlotLabel(i);
    return out;
}

std::vector<int> LevelModel::Mistakes() const {
    // Compared slot by slot: with one-letter labels this is the character comparison, and a label
    // that is empty or longer (an odd alphabet entry) marks its own slot, not the ones after it.
    std::vector<int> out;
    for (int i = 0; i < Length(); ++i)
        if (answer_[At(i)] < 0 || SlotLabel(i) != letters_[At(i)]) out.push_back(i);
    return out;
}

std::vector<int> LevelModel::FilledUnhinted() const {
    std::vector<int> out;
    for (int i = hintLetters_; i < Length(); ++i)
        if (answer_[At(i)] >= 0) out.push_back(i);
    return out;
}

} // namespace sw
