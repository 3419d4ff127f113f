// The server's request path: bytes from anyone are framed by the HTTP parser
// and answered by the handler. Framing never reaches past the bytes received
// and never frames a cut-short request; an invalid form never yields a report
// (it gets a 400); every JSON answer parses, a fetch's as the game reads it;
// and the web folder never serves a file from outside it.

#include "FuzzCheck.h"
#include "HttpRequestParser.h"
#include "StaticSite.h"
#include "StatsHandler.h"
#include "services/NetParam.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace sw;

namespace {

constexpr std::string_view kSecret = "secret-outside-the-web-folder";

class FixedReader : public StatsReader {
  public:
    std::optional<LevelStats> Fetch(std::int32_t pack, std::int32_t level) override {
        if (pack % 7 == 0) return std::nullopt; // the store is down
        return LevelStats{level % 5, (level % 5) * (pack % 101)};
    }
};

// A web folder with one page, beside a file that must stay private.
const StaticSite* Site() {
    static std::unique_ptr<StaticSite> site = [] {
        char pattern[] = "/tmp/sw-fuzz-site-XXXXXX";
        const char* dir = mkdtemp(pattern);
        FUZZ_CHECK(dir != nullptr);
        std::filesystem::path root(dir);
        std::filesystem::create_directory(root / "www");
        std::ofstream(root / "www" / "index.html") << "<p>hello</p>";
        std::ofstream(root / "www" / "index.html.gz") << "gzipped";
        std::ofstream(root / "secret.txt") << kSecret;
        std::filesystem::create_symlink(root / "secret.txt", root / "www" / "link.txt");
        std::string error;
        auto s = StaticSite::Open((root / "www").string(), error);
        FUZZ_CHECK(s != nullptr);
        return s;
    }();
    return site.get();
}

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void CheckAnswer(const HttpRequest& request, const StatsHandler::Outcome& outcome) {
    const std::string_view path = request.target.substr(0, request.target.find('?'));
    if (outcome.report) {
        FUZZ_CHECK(path == "/pictures/set_params.php" && request.method == "POST");
        const auto again = StatsForm::ParseReport(request.body);
        FUZZ_CHECK(again.value && again.value->pack == outcome.report->pack &&
                   again.value->level == outcome.report->level &&
                   again.value->percent == outcome.report->percent);
        return;
    }
    const HttpResponse& r = outcome.response;
    FUZZ_CHECK(r.status >= 200 && r.status < 600);
    if ((path == "/pictures/set_params.php" || path == "/pictures/get_params.php") &&
        request.method == "POST" && request.target.find('?') == std::string_view::npos) {
        // A form that does not parse is a 400, never anything stored.
        const auto form = path == "/pictures/set_params.php" ? StatsForm::ParseReport(request.body).error
                                                             : StatsForm::ParseFetch(request.body).error;
        if (!form.empty()) FUZZ_CHECK(r.status == 400);
    }
    FUZZ_CHECK(r.body.find(kSecret) == std::string::npos);
    if (r.file) {
        // A streamed body: what the connection would send.
        std::string sent(static_cast<std::size_t>(r.file->size), '\0');
        FUZZ_CHECK(pread(r.file->fd, sent.data(), sent.size(), 0) == static_cast<ssize_t>(sent.size()));
        FUZZ_CHECK(sent.find(kSecret) == std::string::npos);
    }
    // Every JSON answer the server writes itself parses (a served .json file is the site's own).
    if (r.contentType == "application/json" && !r.headOnly && !r.file && r.status != 304) {
        FUZZ_CHECK(nlohmann::json::accept(r.body));
        if (r.status == 200 && path == "/pictures/get_params.php") {
            sw::NetParam param;
            std::string error;
            FUZZ_CHECK(sw::NetParam::FromJson(r.body, param, error));
        }
    }
    std::string wire;
    r.AppendTo(wire, request.keepAlive);
    FUZZ_CHECK(wire.rfind("HTTP/1.1 ", 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    HttpRequestParser::Limits limits;
    if (data[0] & 1) limits = {256, 16}; // tight limits reach the size checks sooner
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    FixedReader reader;
    ServerContext context;
    context.site = (data[0] & 2) ? Site() : nullptr;
    StatsHandler handler(reader, context);

    // Pipelined requests, one after another, as a connection reads them.
    std::string_view rest(input);
    for (int n = 0; n < 16 && !rest.empty(); ++n) {
        HttpRequest request;
        const auto result = HttpRequestParser::Parse(rest, limits, request);
        if (result.status == HttpRequestParser::Status::Invalid) {
            FUZZ_CHECK(!result.error.empty());
            break;
        }
        if (result.status == HttpRequestParser::Status::Incomplete) break;
        FUZZ_CHECK(result.consumed > 0 && result.consumed <= rest.size());
        const std::string_view used = rest.substr(0, result.consumed);
        FUZZ_CHECK(Inside(request.method, used) && Inside(request.target, used) &&
                   Inside(request.body, used) && Inside(request.contentType, used));
        FUZZ_CHECK(request.body.size() <= limits.maxBodyBytes);
        // The same bytes frame the same request; one byte fewer never frames one.
        HttpRequest same;
        const auto exact = HttpRequestParser::Parse(used, limits, same);
        FUZZ_CHECK(exact.status == HttpRequestParser::Status::Complete && exact.consumed == result.consumed);
        HttpRequest cut;
        FUZZ_CHECK(HttpRequestParser::Parse(used.substr(0, used.size() - 1), limits, cut).status !=
                   HttpRequestParser::Status::Complete);

        CheckAnswer(request, handler.Handle(request, "127.0.0.1"));
        rest.remove_prefix(result.consumed);
    }
    return 0;
}
