/*
 * Builds the HTTP requests the server tests share and picks single values out of the replies. The
 * three POST helpers send the same pack and level form, and a report adds its percent to it. The
 * waiting variants repeat a plain fetch through one polling loop until the expected text shows or
 * time runs out. No state is kept between calls, so threads may call these helpers at the same
 * time.
 */
#include "StatsRequests.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

std::string LevelForm(int pack, int level) {
    return "pack=" + std::to_string(pack) + "&level=" + std::to_string(level);
}

// Asks at least once, and looks at the clock only after a reply, so a slow request can overrun the
// deadline. On a timeout the last reply is returned as it is, for the caller's comparison to show.
std::string AskUntil(const std::function<std::string()>& ask, const std::string& expected, int seconds) {
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        reply = ask();
        if (reply == expected || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return reply;
}

} // namespace

int Report(int port, int pack, int level, int percent) {
    return HttpTestClient::PostOnce(port, "/pictures/set_params.php",
                                    LevelForm(pack, level) + "&percent=" + std::to_string(percent))
        .status;
}

std::string Fetch(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_params.php", LevelForm(pack, level)).body;
}

std::string Bands(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_bands.php", LevelForm(pack, level)).body;
}

HttpTestClient::Response Get(int port, const std::string& target, const std::string& authorization) {
    HttpTestClient client(port);
    client.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\n" +
                (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") + "\r\n");
    return client.Read();
}

long People(const std::string& reply) {
    const std::size_t at = reply.find("\"people\":");
    // The key with its quotes and colon is 9 characters long; std::stol stops at the first
    // character after the digits, so "people":9} gives 9.
    return at == std::string::npos ? -1 : std::stol(reply.substr(at + 9));
}

double MetricValue(int port, const std::string& series) {
    // The added line break lets a series on the first line match too. With a break before and a
    // space after, a longer name or a comment line cannot match. For sw_batch_reports_sum, 20
    // characters, the value starts 22 past the match.
    const std::string body = "\n" + Get(port, "/metrics").body;
    const std::size_t at = body.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::atof(body.c_str() + at + series.size() + 2);
}

std::string FetchUntil(int port, int pack, int level, const std::string& expected, int seconds) {
    return AskUntil([&] { return Fetch(port, pack, level); }, expected, seconds);
}

std::string BandsUntil(int port, int pack, int level, const std::string& expected, int seconds) {
    return AskUntil([&] { return Bands(port, pack, level); }, expected, seconds);
}
