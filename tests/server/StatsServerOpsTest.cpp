// The level designers' page: served only with a token file the server's user alone may read, its
// API only to the bearer of that token, its figures from the cache (bands, medians, the content's
// difficulty) and the per-minute count of reports.
#include "ContentDifficulty.h"
#include "HttpTestClient.h"
#include "OpsSite.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

const std::string kToken = "sw-ops-test-token-0123456789";

std::string TokenFile(const TempFolder& folder, mode_t mode, const std::string& text = kToken + "\n") {
    const std::string path = folder.Path() + "/ops.token";
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
}

TEST(StatsServerOps, WithoutATokenFileThereIsNoPage) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/stats.sqlite"})) << server.Stderr();
    EXPECT_EQ(Get(server.Port(), "/ops/").status, 404);
    EXPECT_EQ(Get(server.Port(), "/ops/api/levels", "Bearer " + kToken).status, 404);
}

TEST(StatsServerOps, ATokenFileOthersMayReadOrThatIsNotTheServersRefusesToStart) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    struct Case {
        mode_t mode;
        const char* text;
        const char* said;
    } cases[] = {
        {0644, nullptr, "make it mode 600"},   {0640, nullptr, "make it mode 600"},
        {0604, nullptr, "make it mode 600"},   {0600, "short\n", "16 characters or more"},
        {0600, "\n", "16 characters or more"},
    };
    for (const Case& c : cases) {
        const std::string file = TokenFile(folder, c.mode, c.text ? c.text : kToken + "\n");
        std::string err;
        EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", db, "--ops-token-file", file}, err),
                  1);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit(
                  {"--port", "0", "--db", db, "--ops-token-file", folder.Path() + "/missing"}, err),
              1);
    EXPECT_NE(err.find("cannot open the ops token file"), std::string::npos) << err;
    if (geteuid() == 0) { // root can hand the file to another user
        const std::string file = TokenFile(folder, 0600);
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", db, "--ops-token-file", file}, err),
                  1);
        EXPECT_NE(err.find("not owned by the server's user"), std::string::npos) << err;
    }
}

TEST(StatsServerOps, TheApiAnswersOnlyTheTokenAndServesTheCachesFigures) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/stats.sqlite", "--ops-token-file",
                              TokenFile(folder, 0600), "--packs", SW_SOURCE_DIR "/assets/packs.json"}))
        << server.Stderr();
    const int port = server.Port();
    for (int percent : {5, 15, 55, 57, 100})
        ASSERT_EQ(Report(port, 1, 1, percent), 200);
    ASSERT_EQ(Report(port, 2, 3, 40), 200);

    const std::string wrong = kToken.substr(0, kToken.size() - 1) + "X";
    const std::vector<std::string> refused{
        "", "Bearer " + wrong, "Bearer " + kToken + "X", "Basic " + kToken, "Bearer", kToken};
    for (const std::string& auth : refused) {
        for (const char* path : {"/ops/api/levels", "/ops/api/reports"}) {
            const auto r = Get(port, path, auth);
            EXPECT_EQ(r.status, 401) << auth << " " << path;
            EXPECT_EQ(r.body, R"({"error":"unauthorized"})") << auth;
        }
    }

    const auto r = Get(port, "/ops/api/levels", "Bearer " + kToken);
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.headers.find("Cache-Control: no-store"), std::string::npos);
    const json levels = json::parse(r.body)["levels"];
    const json* first = nullptr;
    int packOneLevels = 0;
    for (const json& l : levels) {
        if (l["pack"] == 1) ++packOneLevels;
        if (l["pack"] == 1 && l["level"] == 1) first = &l;
        if (l["pack"] == 2 && l["level"] == 3) {
            EXPECT_EQ(l["reports"], 1);
            EXPECT_EQ(l["medianInk"], 45);
        }
    }
    EXPECT_EQ(packOneLevels, 10); // the content's levels, reported or not
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)["reports"], 5);
    EXPECT_EQ((*first)["bands"], json({1, 1, 0, 0, 0, 2, 0, 0, 0, 1}));
    EXPECT_EQ((*first)["medianInk"], 52.5);
    EXPECT_EQ((*first)["meanInk"], 46.4);
    // СОБАКА DOG PERRO CACHORRO ANJING CHIEN HOND CANE: 41 letters, familiarity 53.
    EXPECT_EQ((*first)["difficulty"], 41 + 60 - 53);

    const json reports = json::parse(Get(port, "/ops/api/reports", "Bearer " + kToken).body);
    ASSERT_EQ(reports["reports"].size(), 360u);
    EXPECT_EQ(reports["step"], 60);
    long total = 0;
    for (const json& n : reports["reports"])
        total += n.get<long>();
    EXPECT_EQ(total, 6);
}

TEST(StatsServerOps, ThePagesFilesAreServedWithoutDataAndAStrictPolicy) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(
        server.Start({"--db", folder.Path() + "/stats.sqlite", "--ops-token-file", TokenFile(folder, 0600)}))
        << server.Stderr();
    const auto page = Get(server.Port(), "/ops/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.headers.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_NE(page.headers.find("Content-Security-Policy: default-src 'none'; script-src 'self'"),
              std::string::npos);
    EXPECT_NE(page.body.find("ops.js"), std::string::npos);
    for (const char* file : {"/ops/ops.js", "/ops/ops.css", "/ops/uplot.js", "/ops/uplot.css"})
        EXPECT_EQ(Get(server.Port(), file).status, 200) << file;
    EXPECT_EQ(Get(server.Port(), "/ops/secret.txt").status, 404);
    EXPECT_EQ(Get(server.Port(), "/ops/../stats.sqlite").status, 404);
    EXPECT_EQ(Get(server.Port(), "/ops").status, 301);
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), "/ops/api/levels", "").status, 405);
}

TEST(OpsSiteFigures, MedianInkInsideItsBandAndLettersByTheWordRule) {
    struct Case {
        sw::InkBands bands;
        double median;
    } cases[] = {
        {{}, -1},
        {{0, 0, 0, 0, 4, 0, 0, 0, 0, 0}, 45},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 10},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 95},
        {{2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(sw::OpsSite::MedianInk(c.bands), c.median);
    EXPECT_EQ(sw::ContentDifficulty::Letters("СОБАКА"), 6);
    EXPECT_EQ(sw::ContentDifficulty::Letters("DOG"), 3);
    EXPECT_EQ(sw::ContentDifficulty::Letters(""), 0);
    EXPECT_EQ(sw::ContentDifficulty::Letters("ABCDEFGHIJKLMNOPQ"), 0); // 17 letters
    EXPECT_EQ(sw::ContentDifficulty::Letters("A\x01"), 0);
    EXPECT_EQ(sw::ContentDifficulty::Letters("\xF0\x9F\x90\xB6"), 0); // beyond the BMP
    EXPECT_EQ(sw::ContentDifficulty::Letters("\xC3"), 0);             // cut short
}

} // namespace
