#include "platform/web/WebStorage.h"

#include <emscripten.h>

namespace sw {

// The scheduling lives in pre.js (Module.swSync), beside the mount, so that the page's
// visibilitychange handler can use it too.
// clang-format off
EM_JS(void, sw_storage_request_sync, (), { if (Module.swSync) Module.swSync.request(); });
// clang-format on
// clang-format off
EM_JS(void, sw_storage_mirror, (const char* paths), {
    if (Module.swSync) Module.swSync.mirror(UTF8ToString(paths).split(String.fromCharCode(10)).filter((p) => p));
});
// clang-format on
// clang-format off
EM_JS(int, sw_storage_syncs_done, (), { return Module.swSync ? Module.swSync.done : 0; });
// clang-format on

void WebStorage::RequestSync() {
    sw_storage_request_sync();
}

void WebStorage::Mirror(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths)
        list += p + "\n";
    sw_storage_mirror(list.c_str());
}

int WebStorage::SyncsDone() {
    return sw_storage_syncs_done();
}

} // namespace sw
