// prefs.txt reader: whatever the file holds, the store reads what it can (a
// damaged line costs only that line), and what it then writes reads back
// whole, with no line refused.

#include "FuzzCheck.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sw::Preferences prefs;
    const int bad = prefs.FromText(text);
    FUZZ_CHECK(bad >= 0);
    FUZZ_CHECK(bad <= static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1);

    const std::string written = prefs.ToText();
    sw::Preferences again;
    FUZZ_CHECK(again.FromText(written) == 0);
    FUZZ_CHECK(again.ToText() == written);
    FUZZ_CHECK(again.All().size() == prefs.All().size());
    // Every key reads as its kind; reading as another kind gives that kind's default.
    for (const auto& [key, value] : prefs.All()) {
        FUZZ_CHECK(again.HasKey(key));
        if (std::holds_alternative<std::string>(value)) {
            FUZZ_CHECK(again.GetString(key) == std::get<std::string>(value));
            FUZZ_CHECK(again.GetInt(key) == 0);
        } else if (std::holds_alternative<std::int32_t>(value)) {
            FUZZ_CHECK(again.GetInt(key) == std::get<std::int32_t>(value));
            FUZZ_CHECK(again.GetString(key).empty());
        }
    }
    // A damaged line costs only itself: a good line after it still loads.
    sw::Preferences damaged;
    damaged.FromText(text + "\ni\tzzcheck\t42\n");
    FUZZ_CHECK(damaged.GetInt("zzcheck") == 42);
    return 0;
}
