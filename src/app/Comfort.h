#pragma once
// The player's comfort switches (large tiles, high contrast, reduced motion): they change how the
// game looks and feels, never what it does, and are kept in a small file of their own in the data
// folder, "comfort.txt", so the preferences keep exactly the game's keys. The file is one more file
// of the data folder's store: replaced atomically, in the same commit as whatever else the frame
// changed. A damaged file reads as every switch off, with one log line; the next change rewrites it.

#include <memory>
#include <optional>
#include <string>

namespace sw {

class Engine;
class Store;

struct ComfortChoices {
    bool largeTiles = false;
    bool highContrast = false;
    bool reducedMotion = false;
    bool operator==(const ComfortChoices&) const = default;
};

class Comfort {
  public:
    static constexpr const char* kFileName = "comfort.txt";

    // Reads the file from the engine's store's folder (when it has one). defaults are the choices
    // without a file (the browser starts with reduced motion where the system asks for it).
    Comfort(Engine& engine, ComfortChoices defaults = {});
    ~Comfort();
    Comfort(const Comfort&) = delete;
    Comfort& operator=(const Comfort&) = delete;

    const ComfortChoices& Choices() const { return state_->choices; }
    // Stores the new choices (written at the end of the frame) and applies the look at once.
    void Set(const ComfortChoices& choices);

    // The file's text and its reading; nullopt for a damaged text.
    static std::string ToText(const ComfortChoices& c);
    static std::optional<ComfortChoices> FromText(const std::string& text);

  private:
    struct State {
        ComfortChoices choices;
        bool dirty = false;
    };
    void ApplyLook();

    Engine& engine_;
    Store* store_ = nullptr;
    int sourceId_ = 0;
    std::shared_ptr<State> state_ = std::make_shared<State>(); // shared with the store's source
};

} // namespace sw
