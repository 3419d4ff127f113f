#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Several clients, each on its own keep-alive connection, sending reports
// for a level of its own as fast as the server acknowledges them, and
// counting the acknowledgements. At most one report per client is in flight,
// so after a crash each level's stored count lies between its acknowledged
// count and one more.
class ReportBurst {
  public:
    struct Target {
        int port;
        int pack;
        int level;
        int percent;
    };

    explicit ReportBurst(std::vector<Target> targets);
    ~ReportBurst();

    // Blocks until every client has had at least `each` acknowledgements
    // (or has failed).
    void WaitForAcks(long each) const;
    // Stops the clients (they also stop by themselves when the server goes).
    void Join();
    long Acked(std::size_t client) const { return acked[client].load(); }

  private:
    std::vector<Target> targets;
    std::vector<std::atomic<long>> acked;
    std::vector<std::atomic<bool>> failed;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};
