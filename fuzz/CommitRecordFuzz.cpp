// store.commit reader: the store opens a folder whatever its commit record holds. A record it
// finishes brings in exactly the files it names; one it undoes leaves every previous file standing;
// either way each file of the folder is its old or its new content, never a mix or nothing.

#include "FuzzCheck.h"
#include "platform/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a line of what opening the folder did begins so (the rest may quote the record's names).
bool LogSays(const sw::Store& store, const std::string& start) {
    for (const std::string& line : store.OpenLog())
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// One folder for the whole run, emptied before each input and removed at exit (kept on the heap:
// the exit handler runs after the statics are gone).
const fs::path& Folder() {
    static const fs::path* folder = [] {
        std::string templ = (fs::temp_directory_path() / "sw-fuzz-commit-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(templ.data()) != nullptr);
        auto* path = new fs::path(templ);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*folder, ec);
        });
        return path;
    }();
    return *folder;
}

const char* const kFiles[] = {"save.json", "prefs.txt"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Folder();
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    for (const char* name : kFiles) {
        Put(dir / name, std::string("old ") + name);
        Put(dir / (std::string(name) + sw::Store::kNextSuffix), std::string("new ") + name);
    }
    // A folder where a file could be named, with a ".next" file beside it.
    fs::create_directory(dir / "box");
    Put(dir / "box.next", "new box");
    const std::string record(reinterpret_cast<const char*>(data), size);
    Put(dir / sw::Store::kCommitRecord, record);

    {
        sw::Store store(dir.string(), {std::begin(kFiles), std::end(kFiles)});
        const bool finished = LogSays(store, "store: finished a commit");
        // Undone, or set aside as not the store's: either way the previous files stand.
        const bool undone =
            LogSays(store, "store: undid a commit") || LogSays(store, "store: set aside a commit record");
        FUZZ_CHECK(!(finished && undone));
        FUZZ_CHECK(fs::is_directory(dir / "box"));
        for (const char* name : kFiles) {
            const std::string now = Get(dir / name);
            FUZZ_CHECK(now == std::string("old ") + name || now == std::string("new ") + name);
            const bool named = record.find(std::string("\n") + name + "\n") != std::string::npos;
            if (undone) FUZZ_CHECK(now == std::string("old ") + name);
            if (finished) FUZZ_CHECK(now == std::string(named ? "new " : "old ") + name);
        }
        // Once the record is dealt with, no ".next" file is left to meet a later commit.
        if (!fs::exists(dir / sw::Store::kCommitRecord)) {
            for (const char* name : kFiles)
                FUZZ_CHECK(!fs::exists(dir / (std::string(name) + sw::Store::kNextSuffix)));
        }
    }
    // The folder opens again, and a second open changes none of the files.
    const std::string save = Get(dir / "save.json"), prefs = Get(dir / "prefs.txt");
    { sw::Store again(dir.string(), {std::begin(kFiles), std::end(kFiles)}); }
    if (!fs::exists(dir / sw::Store::kCommitRecord)) {
        FUZZ_CHECK(Get(dir / "save.json") == save);
        FUZZ_CHECK(Get(dir / "prefs.txt") == prefs);
    }
    return 0;
}
