/*
 * Runs one thread per target, each waiting for the reply to its report before sending the next and
 * counting replies with status 200. A thread ends at its first failure, or when it sees the stop
 * flag between two requests, so a request under way still gets its reply counted. The counts are
 * final only after Join.
 */
#include "ReportBurst.h"

#include "HttpTestClient.h"

#include <chrono>
#include <string>

ReportBurst::ReportBurst(std::vector<Target> targetsIn)
    : targets(std::move(targetsIn)), acked(targets.size()), failed(targets.size()) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        threads.emplace_back([this, i] {
            const Target t = targets[i];
            HttpTestClient client(t.port);
            const std::string request = HttpTestClient::FormRequest(
                "/pictures/set_params.php", "pack=" + std::to_string(t.pack) +
                                                "&level=" + std::to_string(t.level) +
                                                "&percent=" + std::to_string(t.percent));
            while (!stop.load()) {
                if (!client.Send(request) || client.Read().status != 200) break;
                acked[i].fetch_add(1);
            }
            failed[i].store(true);
        });
    }
}

ReportBurst::~ReportBurst() {
    Join();
}

void ReportBurst::WaitForAcks(long each) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // All clients share the one thirty-second deadline; when it passes the call simply returns,
    // and counts may still be below `each`.
    for (std::size_t i = 0; i < acked.size(); ++i)
        while (acked[i].load() < each && !failed[i].load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ReportBurst::Join() {
    stop.store(true);
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}
