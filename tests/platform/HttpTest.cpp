// The HTTP client against a scripted loopback server: what goes on the wire, how outcomes read,
// and that a dropped or orphaned request is released without a callback or a leak.

#include "platform/Http.h"
#include "services/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sw {
namespace {

using test::ScriptedHttpServer;

// Polls like the frame loop does, waiting on the sockets between polls, until the request ends.
void Finish(HttpClient& http, const HttpRequestPtr& r) {
    // At most 100 rounds of up to 0.1 s, so a request that never ends costs about ten seconds and
    // then comes back unfinished. Callers therefore check IsDone() themselves.
    for (int i = 0; i < 100 && !r->IsDone(); ++i)
        http.Settle(0.1);
}

// A loopback port that nothing listens on.
int ClosedPort() {
    // The socket is bound but never put into the listening state, and it is closed before the
    // number is used, so a connection to that port is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, which makes bind pick a free port; getsockname then reads back
    // the number it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the room available and overwrites it with the size used, so it
    // must be set before the call.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port sits in the address in network byte order, while the URL needs the host's number.
    return ntohs(a.sin_port);
}

// A space becomes a plus and reserved characters become percent codes, so & and = inside a value
// cannot be taken for separators. Escaping goes byte by byte: the two bytes D0 96 give %D0%96.
TEST(EncodeForm, JoinsFieldsInOrderAndEscapes) {
    EXPECT_EQ(EncodeForm({{"pack", "101"}, {"level", "3"}}), "pack=101&level=3");
    EXPECT_EQ(EncodeForm({}), "");
    EXPECT_EQ(EncodeForm({{"a b", "x&y=z"}, {"c", "\xD0\x96/%"}}), "a+b=x%26y%3Dz&c=%D0%96%2F%25");
}

TEST(HttpClient, PostsTheFormWithOnlyTheContentTypeAndReadsTheReply) {
    ScriptedHttpServer server([](const auto&) { return ScriptedHttpServer::Reply{200, R"({"percent":1})"}; });
    HttpClient http;
    HttpRequestPtr r =
        http.PostForm(server.Url() + "pictures/get_params.php", {{"pack", "101"}, {"level", "3"}});
    EXPECT_FALSE(r->IsDone()); // nothing moves before a poll
    Finish(http, r);
    ASSERT_TRUE(r->IsDone());
    EXPECT_FALSE(r->IsError()) << r->Error();
    EXPECT_EQ(r->Status(), 200);
    EXPECT_EQ(r->Body(), R"({"percent":1})");
    // A finished request no longer counts as in flight, even while the caller still holds its
    // handle.
    EXPECT_EQ(http.InFlight(), 0);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/pictures/get_params.php");
    EXPECT_EQ(requests[0].body, "pack=101&level=3");
    EXPECT_EQ(requests[0].headers["content-type"], "application/x-www-form-urlencoded");
    // Nothing that identifies the player or the device, no extras of curl's.
    std::vector<std::string> names = requests[0].headerOrder;
    // Sorting makes the check independent of the order on the wire. The lists must then match
    // exactly, so a default header such as User-Agent or Accept would fail the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"content-length", "content-type", "host"}));
}

TEST(HttpClient, SendsAnyMethodWithItsHeadersAndBodyAndReadsTheReplysHeaders) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
        // PUT is answered with 412 to show that the headers of an error reply can still be read;
        // only GET gets a body.
        ScriptedHttpServer::Reply reply{r.method == "PUT" ? 412 : 200, r.method == "GET" ? "record" : ""};
        reply.headers = {{"ETag", "\"7\""}, {"Cache-Control", "no-store"}};
        return reply;
    });
    HttpClient http;
    const std::string url = server.Url() + "sync/record";
    HttpRequestPtr get = http.Send({"GET", url, {{"X-Sync-Code", "K7QM-3XPA-9DVT-EH2C"}}, "", {}});
    HttpRequestPtr put = http.Send(
        {"PUT", url, {{"If-Match", "\"6\""}, {"Content-Type", "application/json"}}, "{\"v\":1}", {}});
    HttpRequestPtr del = http.Send({"DELETE", url, {}, "", {}});
    // All three requests share one client, so polling for the first also moves the others, and the
    // later calls may find theirs already done.
    for (const auto& r : {get, put, del})
        Finish(http, r);
    EXPECT_EQ(get->Status(), 200);
    EXPECT_EQ(get->Body(), "record");
    // Reply headers are found whatever the case of the name, and a header that was not sent reads
    // as an empty string.
    EXPECT_EQ(get->Header("etag"), "\"7\"");
    EXPECT_EQ(get->Header("CACHE-CONTROL"), "no-store");
    EXPECT_EQ(get->Header("x-missing"), "");
    EXPECT_EQ(put->Status(), 412);
    EXPECT_TRUE(put->IsError());
    EXPECT_EQ(put->Header("ETag"), "\"7\"");
    EXPECT_EQ(del->Status(), 200);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The three requests run side by side and may arrive in any order. Sorted by method they are
    // DELETE, GET, PUT, which the indexes below rely on.
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.method < b.method; });
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].headers["x-sync-code"], "K7QM-3XPA-9DVT-EH2C");
    EXPECT_EQ(requests[2].method, "PUT");
    EXPECT_EQ(requests[2].path, "/sync/record");
    EXPECT_EQ(requests[2].body, "{\"v\":1}");
    EXPECT_EQ(requests[2].headers["if-match"], "\"6\"");
    EXPECT_EQ(requests[2].headers["content-type"], "application/json");
    // Only what the caller gave (and what HTTP itself needs).
    std::vector<std::string> names = requests[1].headerOrder;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"host", "x-sync-code"}));
}

TEST(HttpClient, ACallThatCouldSmuggleAHeaderOrAMethodIsRefusedUnsent) {
    ScriptedHttpServer server([](const auto&) { return ScriptedHttpServer::Reply{200, ""}; });
    HttpClient http;
    const std::string url = server.Url() + "x";
    // One bad part in each call: a line break in a header value, a space in a header name, a whole
    // request line as the method, and a scheme other than HTTP. A line break let through would end
    // the header and start one the caller never meant to send.
    const std::vector<HttpCall> bad = {
        {"GET", url, {{"X-Sync-Code", "A\r\nX-Injected: 1"}}, "", {}},
        {"GET", url, {{"Bad Name", "v"}}, "", {}},
        {"GET /x HTTP/1.1\r\n", url, {}, "", {}},
        {"GET", "file:///etc/passwd", {}, "", {}},
    };
    for (const HttpCall& call : bad) {
        // The refusal happens inside Send: the request is already done and failed before any poll.
        HttpRequestPtr r = http.Send(call);
        EXPECT_TRUE(r->IsDone());
        EXPECT_TRUE(r->IsTransportError());
        EXPECT_FALSE(r->Error().empty());
    }
    // Gives a call that had been queued by mistake time to reach the server; without this wait the
    // empty list below would prove little.
    http.Settle(0.2);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClient, PollingOncePerFrameAloneCarriesTransfersToTheirEnd) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
        return ScriptedHttpServer::Reply{200, r.body};
    });
    HttpClient http;
    std::vector<HttpRequestPtr> rs;
    // By address and by name: a lookup runs beside the frames too.
    const std::string byName = "http://localhost:" + std::to_string(server.Port()) + "/";
    // Even numbers go by address, odd ones by name. The server echoes each body, so every request
    // can be told apart by its number.
    for (int i = 0; i < 5; ++i)
        rs.push_back(http.PostForm((i % 2 ? byName : server.Url()) + "echo", {{"i", std::to_string(i)}}));
    // Only Poll drives the transfers here, with no waiting on sockets as Settle does. The 5000
    // rounds of at least 1 ms each are a limit for a transfer that gets stuck.
    for (int frame = 0; frame < 5000 && http.InFlight() > 0; ++frame) {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the rest of a frame
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rs[i]->Body(), "i=" + std::to_string(i));
}

TEST(HttpClient, StatusesFromFourHundredAreErrorsWithOneLineText) {
    // 400 is the lowest status that counts as an error.
    for (int status : {400, 404, 500, 503}) {
        ScriptedHttpServer server([status](const auto&) {
            return ScriptedHttpServer::Reply{status, "oops"};
        });
        HttpClient http;
        HttpRequestPtr r = http.PostForm(server.Url() + "x", {});
        Finish(http, r);
        ASSERT_TRUE(r->IsDone());
        EXPECT_TRUE(r->IsError()) << status;
        // The server did answer, so this is an HTTP error and not a transport error; status and
        // body stay readable.
        EXPECT_FALSE(r->IsTransportError());
        EXPECT_EQ(r->Status(), status);
        EXPECT_NE(r->Error().find(std::to_string(status)), std::string::npos) << r->Error();
        EXPECT_EQ(r->Error().find('\n'), std::string::npos);
        EXPECT_EQ(r->Body(), "oops");
    }
}

TEST(HttpClient, TransportFailuresEndAsErrorsWithoutStatus) {
    HttpClient http;
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", // connection refused
        "http://[::1/x",                                           // malformed
        "file:///etc/passwd",                                      // not a protocol we speak
    };
    for (const auto& url : urls) {
        HttpRequestPtr r = http.PostForm(url, {{"a", "1"}});
        Finish(http, r);
        ASSERT_TRUE(r->IsDone()) << url;
        EXPECT_TRUE(r->IsError()) << url;
        EXPECT_TRUE(r->IsTransportError()) << url;
        // Status 0 stands for no HTTP reply at all, which tells these failures from an error
        // status sent by a server.
        EXPECT_EQ(r->Status(), 0) << url;
        EXPECT_FALSE(r->Error().empty()) << url;
        EXPECT_EQ(r->Error().find('\n'), std::string::npos) << url;
        EXPECT_TRUE(r->Body().empty()) << url;
    }
    // Failed requests leave the client's count too, whether refused at once or failed during the
    // connection.
    EXPECT_EQ(http.InFlight(), 0);
}

TEST(HttpClient, SettleReportsWhatIsStillInFlight) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
        // The third field, true only for /hang, keeps that request from finishing, while /quick
        // completes as usual.
        return ScriptedHttpServer::Reply{200, "ok", r.path == "/hang"};
    });
    HttpClient http;
    HttpRequestPtr quick = http.PostForm(server.Url() + "quick", {});
    HttpRequestPtr stuck = http.PostForm(server.Url() + "hang", {});
    // Requests count as in flight from the moment they are posted, before the first poll.
    EXPECT_EQ(http.InFlight(), 2);
    // One request can never finish, so the wait runs into its time limit and returns the number
    // still open.
    EXPECT_EQ(http.Settle(0.3), 1);
    EXPECT_TRUE(quick->IsDone());
    EXPECT_FALSE(stuck->IsDone());
    EXPECT_EQ(http.Settle(0), 1); // a zero timeout still polls once and returns
}

TEST(HttpClient, DroppingAnInFlightRequestReleasesItsTransfer) {
    ScriptedHttpServer server([](const auto&) { return ScriptedHttpServer::Reply{200, "", true}; });
    HttpClient http;
    HttpRequestPtr r = http.PostForm(server.Url() + "hang", {{"a", "1"}});
    http.Settle(0.2);
    // Waits until the server has really received the request, so the drop below hits a transfer
    // under way and not one still waiting to be sent.
    ASSERT_TRUE(server.WaitFor([&] { return server.Requests().size() == 1; }));
    ASSERT_EQ(http.InFlight(), 1);
    // This is the test's only handle. The count can fall to 0 only if the client does not keep the
    // request alive by itself.
    r.reset();
    EXPECT_EQ(http.InFlight(), 0);
    // The connection goes with it, and later polls have nothing left to touch.
    EXPECT_TRUE(server.WaitFor([&] { return server.ClosedByClient() == 1; }));
    http.Poll();
    EXPECT_EQ(http.Settle(0.05), 0);
}

TEST(HttpClient, RequestsOutlivingTheClientEndAsFailed) {
    ScriptedHttpServer server([](const auto&) { return ScriptedHttpServer::Reply{200, "", true}; });
    // Declared outside the block so that it outlives the client, whose destructor runs at the
    // closing brace.
    HttpRequestPtr r;
    {
        HttpClient http;
        r = http.PostForm(server.Url() + "hang", {});
        http.Settle(0.1);
    }
    // No poll can happen any more, so the client's destructor must have marked the request as done
    // and failed.
    EXPECT_TRUE(r->IsDone());
    EXPECT_TRUE(r->IsTransportError());
    r.reset(); // must not reach the dead client's state
}

TEST(HttpClient, ManyConcurrentRequestsAllFinish) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
        return ScriptedHttpServer::Reply{200, r.body};
    });
    HttpClient http;
    std::vector<HttpRequestPtr> rs;
    for (int i = 0; i < 40; ++i)
        rs.push_back(http.PostForm(server.Url() + "echo", {{"i", std::to_string(i)}}));
    EXPECT_EQ(http.Settle(10), 0);
    // Each body must carry its own index, so replies handed to the wrong request would show up
    // here.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(rs[i]->IsDone());
        EXPECT_EQ(rs[i]->Body(), "i=" + std::to_string(i));
    }
}

} // namespace
} // namespace sw
