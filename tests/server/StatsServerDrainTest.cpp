// Shutting down without dropping a request: SIGTERM drains (readiness fails
// at once, every request received is answered, kept connections are told to
// close), and a second signal cuts the drain short.
#include "HttpTestClient.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kFetch = "/pictures/get_params.php";

int GetStatus(int port, const std::string& target) {
    HttpTestClient client(port);
    if (!client.Connected()) return -1;
    client.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    return client.Read().status;
}

bool SaysClose(const HttpTestClient::Response& r) {
    return r.headers.find("Connection: close") != std::string::npos;
}

// One keep-alive client sending fetches back to back until the server is
// gone: a request written on a connection that already carried an answer
// (a kept one) and never answered is what a proxy cannot safely resend.
struct KeptClient {
    std::atomic<int> answered{0};
    std::atomic<int> answeredAfterSignal{0};
    std::atomic<int> unansweredOnKept{0};
    std::atomic<int> toldToClose{0};

    void Run(int port, const std::atomic<bool>& signalled) {
        while (true) {
            HttpTestClient client(port);
            if (!client.Connected()) return; // the listener is closed: done
            bool kept = false;
            while (true) {
                const bool sent = client.Send(HttpTestClient::FormRequest(kFetch, "pack=1&level=1"));
                const auto r = sent ? client.Read() : HttpTestClient::Response{};
                if (r.status == 0) {
                    if (kept) ++unansweredOnKept;
                    break;
                }
                ++answered;
                if (signalled.load()) ++answeredAfterSignal;
                if (SaysClose(r)) {
                    ++toldToClose;
                    break;
                }
                kept = true;
            }
        }
    }
};

TEST(StatsServerDrain, SigtermAnswersEveryRequestOnKeptConnectionsAndFailsReadinessAtOnce) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/stats.sqlite", "--drain-seconds", "2"}))
        << server.Stderr();
    ASSERT_EQ(GetStatus(server.Port(), "/readyz"), 200);
    ASSERT_EQ(GetStatus(server.Port(), "/livez"), 200);

    std::atomic<bool> signalled{false};
    std::vector<KeptClient> clients(16);
    std::vector<std::thread> threads;
    for (auto& c : clients)
        threads.emplace_back([&c, &server, &signalled] { c.Run(server.Port(), signalled); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto signalledAt = Clock::now();
    signalled.store(true);
    server.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(GetStatus(server.Port(), "/readyz"), 503);
    EXPECT_EQ(GetStatus(server.Port(), "/livez"), 200);
    EXPECT_EQ(GetStatus(server.Port(), "/healthz"), 503);

    const int status = server.Wait();
    const double took = std::chrono::duration<double>(Clock::now() - signalledAt).count();
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The grace is kept, and the connections end soon after it.
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 8.0);

    int answered = 0, after = 0, unanswered = 0, closes = 0;
    for (auto& c : clients) {
        answered += c.answered;
        after += c.answeredAfterSignal;
        unanswered += c.unansweredOnKept;
        closes += c.toldToClose;
    }
    EXPECT_EQ(unanswered, 0);
    EXPECT_GT(answered, 1000);
    // New connections were taken and served during the grace, each told to close.
    EXPECT_GT(after, 16);
    EXPECT_GE(closes, 16);
}

TEST(StatsServerDrain, AnIdleKeptConnectionIsClosedOnceIdlePastTheBoundAndASecondSignalStopsAtOnce) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/stats.sqlite", "--drain-seconds", "30"}))
        << server.Stderr();
    HttpTestClient fresh(server.Port()); // used just before the signal: may carry one more request
    HttpTestClient idle(server.Port());  // idle well past the bound when the drain begins
    ASSERT_EQ(idle.Post(kFetch, "pack=1&level=1").status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(fresh.Post(kFetch, "pack=1&level=1").status, 200);

    server.Signal(SIGTERM);
    EXPECT_TRUE(idle.PeerClosed());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto r = fresh.Post(kFetch, "pack=1&level=1");
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(SaysClose(r)) << r.headers;

    const auto before = Clock::now();
    server.Signal(SIGTERM);
    const int status = server.Wait();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 3.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
