/*
 * Runs the game's binary headless as a child process and exchanges JSON lines with it, one reply
 * for each command. RunGame writes all commands to a script file, waits for the end and returns
 * replies, error text and exit code together. GameSession keeps the game alive on two pipes, so a
 * test can look at one reply before it sends the next command. Closing the input is what ends a
 * session, and Finish() then collects the exit code; after that Send() returns null.
 */
#include "GameProcess.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::test {

std::string TempDir(const std::string& tag) {
    return TempFolders::Make("sw-e2e-" + tag);
}

namespace {
// Inside single quotes the shell takes everything literally except the quote itself, so that one
// is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

GameRun RunGame(const std::vector<std::string>& commands, const std::vector<std::string>& args) {
    GameRun run;
    std::string dir = TempDir("script");
    std::string script = dir + "/script.jsonl", err = dir + "/stderr.txt";
    {
        // The block closes the stream, so the script is complete on disk before the game reads it.
        std::ofstream out(script);
        for (const auto& c : commands)
            out << c << '\n';
    }
    std::string cmd = Quote(SW_GAME_BINARY) + " --headless --script " + Quote(script);
    for (const auto& a : args)
        cmd += " " + Quote(a);
    cmd += " 2>" + Quote(err);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    std::string text;
    char buf[65536];
    size_t n;
    // Reads to the end before pclose waits; a game blocked on a full pipe would otherwise never
    // exit.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    // -1 stands for a game that did not exit by itself, such as one ended by a signal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "a reply line is not JSON: " << line;
        // A broken line is kept as a discarded value, so later replies keep their index.
        run.replies.push_back(j);
    }
    std::ifstream e(err);
    run.stderrText.assign(std::istreambuf_iterator<char>(e), {});
    std::filesystem::remove_all(dir);
    return run;
}

GameSession::GameSession(const std::vector<std::string>& args, const std::string& stderrPath,
                         const std::function<void()>& beforeExec) {
    // Close-on-exec: a game started while this one runs must not hold this one's input open, or
    // closing it would never end this game.
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 stay open in the
        // game while the pipe's own descriptors close.
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        int err = stderrPath.empty() ? open("/dev/null", O_WRONLY)
                                     : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        close(toChild[1]);
        if (beforeExec) beforeExec();
        close(fromChild[0]);
        std::vector<std::string> all = {SW_GAME_BINARY, "--headless", "--script", "-"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of all, which must not change any more from here on.
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent gives up the child's ends; holding the write end of the output itself, it would
    // never see end of file when the game exits.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

GameSession::~GameSession() {
    if (pid_ > 0) Finish();
}

nlohmann::json GameSession::Send(const std::string& line) {
    if (in_ < 0) return nullptr;
    std::string l = line + "\n";
    if (write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return nullptr;
    // A read may bring half a line or several, so the rest stays in buffer_ for the next call.
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return nlohmann::json::parse(reply, nullptr, false);
        }
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return nullptr;
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

// The input is closed before waiting, since its end is what tells the game to stop. A second call
// finds no process and returns -1.
int GameSession::Finish() {
    if (pid_ <= 0) return -1;
    if (in_ >= 0) close(in_);
    in_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    if (out_ >= 0) close(out_);
    out_ = -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void GameSession::Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Finish();
}

bool SpellWord(GameSession& game, bool backwards) {
    const nlohmann::json s = game.Send(nlohmann::json{{"op", "state"}});
    const nlohmann::json& level = s["level"];
    std::vector<bool> used(level["pool"].size(), false);
    const std::string word = level["word"];
    std::vector<std::string> letters;
    for (size_t i = 0; i < word.size();) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // The first byte gives the length of a UTF-8 letter: 0xD0 >> 5 is 6, so two bytes; 0xE2 >>
        // 4 is 14, so three.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        letters.push_back(word.substr(i, len));
        i += len;
    }
    if (backwards) {
        std::reverse(letters.begin(), letters.end());
        std::string reversed;
        for (const std::string& l : letters)
            reversed += l;
        // A word that reads the same both ways cannot be spelled wrongly by reversing it, so
        // nothing is tapped.
        if (reversed == word) return false;
    }
    for (const std::string& letter : letters)
        for (size_t k = 0; k < used.size(); ++k)
            if (!used[k] && level["pool"][k]["label"] == letter) {
                used[k] = true;
                game.Send(nlohmann::json{{"op", "tap"}, {"name", "letter:" + std::to_string(k)}});
                break;
            }
    return true;
}

} // namespace sw::test
