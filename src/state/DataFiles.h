#pragma once
// The files the game keeps in its data folder, in one place: they are the names stored games rely
// on, so they never change. The data folder's store (platform/Store) is told them when it opens.

#include <string>
#include <vector>

namespace sw {

struct DataFiles {
    static constexpr const char* kPrefs = "prefs.txt"; // the preferences, one typed key a line
    static constexpr const char* kSave = "save.json";  // the save record (Part of stored progress)

    // Every file of the store that this layer owns.
    static std::vector<std::string> All() { return {kPrefs, kSave}; }
};

} // namespace sw
