#include "SyncTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

std::string SyncTestClient::Request(const std::string& method, const std::string& target,
                                    const std::string& code, const std::string& extraHeaders,
                                    const std::string& body) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: test\r\n";
    if (!code.empty()) r += "X-Sync-Code: " + code + "\r\n";
    r += extraHeaders;
    if (!body.empty() || method == "PUT") r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

SyncTestClient::Reply SyncTestClient::Send(int port, const std::string& method, const std::string& code,
                                           const std::string& extraHeaders, const std::string& body,
                                           const std::string& target) {
    HttpTestClient client(port);
    Reply reply;
    if (!client.Send(Request(method, target, code, extraHeaders, body))) return reply;
    const HttpTestClient::Response r = client.Read();
    reply.status = r.status;
    reply.headers = r.headers;
    reply.body = r.body;
    if (const std::size_t at = r.headers.find("ETag: \""); at != std::string::npos) {
        const std::size_t end = r.headers.find('"', at + 7);
        reply.etag = r.headers.substr(at + 7, end - at - 7);
    }
    return reply;
}

std::vector<std::string> SyncTestClient::Spellings(const std::string& grouped) {
    std::string plain;
    for (char c : grouped)
        if (c != '-') plain += c;
    std::vector<std::string> forms;
    for (const std::string& form : {grouped, plain}) {
        std::string lower = form;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        forms.push_back(form);
        forms.push_back(lower);
    }
    // Either half of it alone would already say too much.
    forms.push_back(plain.substr(0, 8));
    forms.push_back(plain.substr(8, 8));
    return forms;
}

std::string SyncTestClient::Body(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i < 256 ? i : rng() & 0xff);
    return body;
}

SyncWriteBurst::SyncWriteBurst(int port) {
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([this, port, w] {
            long version = 0;
            while (true) {
                const auto reply = version == 0
                                       ? SyncTestClient::Create(port, Code(w), BodyOf(w, 1))
                                       : SyncTestClient::Update(port, Code(w), std::to_string(version),
                                                                BodyOf(w, version + 1));
                if (reply.status != 200 && reply.status != 201) return; // the server is gone
                version = std::stol(reply.etag);
                acked[w].store(version);
                total.fetch_add(1);
            }
        });
}

void SyncWriteBurst::WaitForWrites(long count) const {
    while (total.load() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void SyncWriteBurst::ExpectEveryAcknowledgedWriteWhole(int port) const {
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        const auto read = SyncTestClient::Read(port, Code(w));
        ASSERT_EQ(read.status, 200);
        const long version = std::stol(read.etag);
        // The write in flight at the kill may have been committed without
        // its answer reaching the client; nothing acknowledged is lost.
        EXPECT_GE(version, acked[w].load());
        EXPECT_LE(version, acked[w].load() + 1);
        // Whole: exactly the body sent for that version.
        EXPECT_TRUE(read.body == BodyOf(w, version));
    }
}
