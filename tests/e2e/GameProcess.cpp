#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::test {

std::string TempDir(const std::string& tag) {
    std::string t = (std::filesystem::temp_directory_path() / ("sw-e2e-" + tag + "-XXXXXX")).string();
    char* d = mkdtemp(t.data());
    return d ? std::string(d) : t;
}

namespace {
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

GameRun RunGame(const std::vector<std::string>& commands, const std::vector<std::string>& args) {
    GameRun run;
    std::string dir = TempDir("script");
    std::string script = dir + "/script.jsonl", err = dir + "/stderr.txt";
    {
        std::ofstream out(script);
        for (const auto& c : commands) out << c << '\n';
    }
    std::string cmd = Quote(SW_GAME_BINARY) + " --headless --script " + Quote(script);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " 2>" + Quote(err);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "a reply line is not JSON: " << line;
        run.replies.push_back(j);
    }
    std::ifstream e(err);
    run.stderrText.assign(std::istreambuf_iterator<char>(e), {});
    std::filesystem::remove_all(dir);
    return run;
}

} // namespace sw::test
