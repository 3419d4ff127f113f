// The pack catalogue with its word list, alphabet list and language file, read
// from an asset folder as the game and the content check read it. Input: the
// four files' texts joined by NUL bytes (packs.json, words.txt, alphabet.txt,
// lang.json); a missing part means a missing file. A catalogue path never
// leaves the asset folder, and the content check reads any content.

#include "FuzzCheck.h"
#include "app/Assets.h"
#include "app/ContentCheck.h"
#include "platform/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string& Folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/sw-fuzz-assets-XXXXXX";
        const char* d = mkdtemp(pattern);
        FUZZ_CHECK(d != nullptr);
        std::ofstream(std::string(d) + "/p.png") << "not a picture, only present";
        return std::string(d);
    }();
    return dir;
}

void Put(const std::string& name, const std::string* text) {
    const std::string path = Folder() + "/" + name;
    if (!text) {
        std::filesystem::remove(path);
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
}

bool SafeRelative(const std::string& p) {
    if (p.empty()) return true; // no file
    if (p[0] == '/') return false;
    for (const auto& part : std::filesystem::path(p))
        if (part == "..") return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() < 4) {
        const size_t nul = rest.find('\0');
        parts.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    const char* names[] = {"packs.json", "words.txt", "alphabet.txt", "lang.json"};
    for (size_t i = 0; i < 4; ++i)
        Put(names[i], i < parts.size() ? &parts[i] : nullptr);

    sw::Assets assets;
    std::string error;
    if (!assets.Open(Folder(), error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    sw::Log log;
    for (const sw::PackInfo& pack : assets.Packs()) {
        FUZZ_CHECK(SafeRelative(pack.wordsPath));
        FUZZ_CHECK(SafeRelative(pack.imagePath));
        for (const auto& pic : pack.picturePaths)
            FUZZ_CHECK(!pic.empty() && SafeRelative(pic));
        (void)assets.Text(pack.wordsPath, log);
    }
    for (const std::string& fault : sw::CheckContent(assets))
        FUZZ_CHECK(!fault.empty());
    return 0;
}
