#pragma once
// The files the game keeps in its data folder, in one place: they are the names stored games rely
// on, so they never change. The data folder's store (platform/Store) is told them when it opens.

#include "state/SaveRecord.h"

#include <string>
#include <vector>

namespace sw {

struct DataFiles {
    static constexpr const char* kPrefs = "prefs.txt"; // the preferences, one typed key a line
    static constexpr const char* kSave = "save.json";  // the save record (Part of stored progress)

    // The journal file of a pack's sheet entry (state/SaveJournal.h).
    static std::string Journal(int packId) { return "save.pack" + std::to_string(packId) + ".journal"; }
    // The pack ids with a sheet entry, in the save file's order.
    static std::vector<int> PackIds() {
        std::vector<int> ids;
        for (int i = 1; i <= saveFile::kSheetCount; ++i)
            ids.push_back(i);
        for (int i = 1; i <= saveFile::kPremiumSheetCount; ++i)
            ids.push_back(saveFile::kFirstPremiumId + i);
        return ids;
    }
    // Every file of the store that this layer owns.
    static std::vector<std::string> All() {
        std::vector<std::string> all = {kPrefs, kSave};
        for (int id : PackIds())
            all.push_back(Journal(id));
        return all;
    }
};

} // namespace sw
