/*
 * Holds the comfort choices, passes them to the engine and keeps them in the store's folder. The
 * constructor reads the file through FromText and registers a source with the store; Set marks the
 * state dirty, and the source later turns it into text with ToText. That state is shared between
 * this object and the source. Without a store the choices still work but are not saved.
 */
#include "app/Comfort.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Store.h"

#include <array>
#include <sstream>
#include <utility>

namespace sw {

namespace {
// The file: one "name<TAB>0|1" line per switch, in this order.
const std::array<std::pair<const char*, bool ComfortChoices::*>, 3> kKeys{{
    {"largeTiles", &ComfortChoices::largeTiles},
    {"highContrast", &ComfortChoices::highContrast},
    {"reducedMotion", &ComfortChoices::reducedMotion},
}};
} // namespace

std::string Comfort::ToText(const ComfortChoices& c) {
    std::string out;
    for (const auto& [name, field] : kKeys)
        out += std::string(name) + "\t" + (c.*field ? "1" : "0") + "\n";
    return out;
}

// Accepts the lines in any order, but each known name must appear exactly once with the value 0 or
// 1. An unknown, repeated or missing name refuses the whole text, as does "1\r" from a Windows
// line ending. Blank lines are skipped.
std::optional<ComfortChoices> Comfort::FromText(const std::string& text) {
    ComfortChoices c;
    std::array<bool, kKeys.size()> seen{};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return std::nullopt;
        const std::string name = line.substr(0, tab), value = line.substr(tab + 1);
        if (value != "0" && value != "1") return std::nullopt;
        size_t k = 0;
        while (k < kKeys.size() && name != kKeys[k].first)
            ++k;
        // k reaches the table's size when no name matched, so that test must come before seen[k]
        // is read.
        if (k == kKeys.size() || seen[k]) return std::nullopt;
        seen[k] = true;
        c.*kKeys[k].second = value == "1";
    }
    for (bool s : seen)
        if (!s) return std::nullopt;
    return c;
}

Comfort::Comfort(Engine& engine, ComfortChoices defaults) : engine_(engine), store_(engine.GetStore()) {
    // The defaults stand only when there is no store or no file; a damaged or unreadable file sets
    // all switches off instead.
    state_->choices = defaults;
    if (store_) {
        const std::string path = JoinPath(store_->Folder(), kFileName);
        std::string text;
        const ReadStatus status = ReadFileStatus(path, text);
        if (status == ReadStatus::Ok) {
            if (auto read = FromText(text)) {
                state_->choices = *read;
            } else {
                state_->choices = {};
                engine_.GetLog().Write(std::string("comfort: ") + kFileName +
                                       " is damaged; every comfort switch off until the next change");
            }
        } else if (status != ReadStatus::Missing) {
            state_->choices = {};
            engine_.GetLog().Write(std::string("comfort: ") + kFileName + " is " +
                                   DescribeReadStatus(status) + "; every comfort switch off");
        }
        // The source captures the shared state and not this, so the lambda does not depend on the
        // Comfort object's lifetime.
        std::shared_ptr<State> state = state_;
        sourceId_ = store_->AddSource(kFileName, [state]() -> Store::Producer {
            if (!state->dirty) return {};
            state->dirty = false;
            // The text is fixed here, so a change made after this point marks the state dirty
            // again and goes out with a later commit.
            auto text = std::make_shared<const std::string>(ToText(state->choices));
            return [text] { return Store::Parts{text}; };
        });
    }
    ApplyLook();
}

Comfort::~Comfort() {
    if (!store_) return;
    // The store outlives the scene: a change not yet written goes with one last commit.
    if (state_->dirty) store_->Flush();
    // Must follow the flush, which needs the source still registered to collect the last change.
    store_->RemoveSource(sourceId_);
}

void Comfort::Set(const ComfortChoices& choices) {
    // Equal choices return early and cause no file write.
    if (choices == state_->choices) return;
    state_->choices = choices;
    state_->dirty = true;
    ApplyLook();
}

// largeTiles is not passed on here: ComfortLayout reads it from Choices() when it lays out the
// scene.
void Comfort::ApplyLook() {
    engine_.GetLook().highContrast = state_->choices.highContrast;
    engine_.SetReducedMotion(state_->choices.reducedMotion);
}

} // namespace sw
