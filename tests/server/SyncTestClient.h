#pragma once

#include "HttpTestClient.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Requests to the sync endpoints as a client sends them: the transfer code
// in X-Sync-Code, preconditions as given.
struct SyncTestClient {
    struct Reply {
        int status = 0;
        std::string etag; // without quotes; empty when absent
        std::string headers;
        std::string body;
    };

    // `extraHeaders`: complete "Name: value\r\n" lines.
    static std::string Request(const std::string& method, const std::string& target, const std::string& code,
                               const std::string& extraHeaders = "", const std::string& body = "");
    static Reply Send(int port, const std::string& method, const std::string& code,
                      const std::string& extraHeaders = "", const std::string& body = "",
                      const std::string& target = "/sync/record");

    static Reply Read(int port, const std::string& code) { return Send(port, "GET", code); }
    static Reply Create(int port, const std::string& code, const std::string& body) {
        return Send(port, "PUT", code, "If-None-Match: *\r\n", body);
    }
    static Reply Update(int port, const std::string& code, const std::string& version,
                        const std::string& body) {
        return Send(port, "PUT", code, "If-Match: \"" + version + "\"\r\n", body);
    }
    static Reply Delete(int port, const std::string& code) { return Send(port, "DELETE", code); }

    // Every form a code may be written in (grouped, plain, either case), for
    // looking for it where it must not be.
    static std::vector<std::string> Spellings(const std::string& grouped);
    // Bytes of every value, zeros among them, `size` long, from `seed`.
    static std::string Body(std::size_t size, unsigned seed);
};

// Writers that each replace their own record again and again, each version
// with a body of its own, until the server goes.
struct SyncWriteBurst {
    static constexpr int kWriters = 6;
    static constexpr std::size_t kBodyBytes = 300000;

    static std::string Code(int writer) {
        return "K7QM-3XPA-9DVT-E" + std::string(1, "ABCDEF"[writer]) + "2C";
    }
    static std::string BodyOf(int writer, long version) {
        return SyncTestClient::Body(kBodyBytes, static_cast<unsigned>(writer * 100000 + version));
    }

    explicit SyncWriteBurst(int port);
    // Waits until `count` writes in all have been acknowledged.
    void WaitForWrites(long count) const;
    void Join() {
        for (auto& t : threads)
            t.join();
    }

    // After the server was killed mid-burst, each record as read through `port`: every
    // acknowledged write is there, the one in flight at most besides, and whole.
    void ExpectEveryAcknowledgedWriteWhole(int port) const;

    std::atomic<long> acked[kWriters] = {};
    std::atomic<long> total{0};
    std::vector<std::thread> threads;
};
