// Statistics reply: a reply from a broken proxy is refused with a reason and
// changes nothing; an accepted one holds a finite figure the crowd text can show.

#include "FuzzCheck.h"
#include "level/LevelScript.h"
#include "services/NetParam.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sw::NetParam param{12.5f, 34};
    std::string error;
    if (!sw::NetParam::FromJson(text, param, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(error.find('\n') == std::string::npos);
        FUZZ_CHECK(param.percent == 12.5f && param.people == 34);
        return 0;
    }
    FUZZ_CHECK(std::isfinite(param.percent));
    // The crowd's player count as the level end shows it.
    for (const char* separator : {".", ","}) {
        const std::string people = sw::LevelScript::GetNetworkPeople(param.people, separator);
        FUZZ_CHECK(!people.empty() && people.size() <= 16);
    }
    return 0;
}
