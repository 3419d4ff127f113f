// comfort.txt reader: any text reads as a full set of switches or as damaged, never anything in
// between; what the game writes for those switches reads back as the same switches.

#include "FuzzCheck.h"
#include "app/Comfort.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto read = sw::Comfort::FromText(text);
    if (read) {
        const std::string written = sw::Comfort::ToText(*read);
        const auto again = sw::Comfort::FromText(written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == *read);
        FUZZ_CHECK(sw::Comfort::ToText(*again) == written);
    }
    // Every combination the game can write reads back as itself, whatever the input was.
    const sw::ComfortChoices mixed{size % 2 == 1, size % 3 == 1, size % 5 == 1};
    const auto back = sw::Comfort::FromText(sw::Comfort::ToText(mixed));
    FUZZ_CHECK(back.has_value() && *back == mixed);
    return 0;
}
