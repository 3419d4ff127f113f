#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace sw {

// What the server counts for /metrics, in the Prometheus text format.
// Lock-free counters: every loop thread and the writer update them.
class Metrics {
  public:
    enum class Route { Fetch, Report, Static, Health, Metrics, Other, Sync };
    static constexpr std::size_t kRoutes = 7;

    void CountRequest(Route route, int status);
    void ObserveFetch(double seconds) { fetchLatency.Observe(seconds); }
    void ObserveReport(double seconds) { reportLatency.Observe(seconds); }
    void ObserveCommit(std::size_t reports, double seconds);
    void StoreError() { storeErrors.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionOpened() { connections.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed() { connections.fetch_sub(1, std::memory_order_relaxed); }
    void ConnectionRefused() { refused.fetch_add(1, std::memory_order_relaxed); }
    std::int64_t OpenConnections() const { return connections.load(std::memory_order_relaxed); }

    std::string Render() const;

  private:
    static constexpr std::size_t kStatuses = 14; // see StatusIndex
    static constexpr std::size_t kBuckets = 14;

    // Cumulative bucket counts as Prometheus wants them are made at render
    // time; each observation bumps one bucket.
    struct Histogram {
        const std::array<double, kBuckets>* bounds;
        std::array<std::atomic<std::uint64_t>, kBuckets + 1> counts{};
        std::atomic<std::uint64_t> sumMicros{0};
        explicit Histogram(const std::array<double, kBuckets>* bounds) : bounds(bounds) {}
        void Observe(double value);
        void Render(std::string& out, const char* name) const;
    };

    static const std::array<double, kBuckets> kSecondsBounds;
    static const std::array<double, kBuckets> kSizeBounds;

    std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kRoutes> requests{};
    Histogram fetchLatency{&kSecondsBounds};
    Histogram reportLatency{&kSecondsBounds};
    Histogram commitTime{&kSecondsBounds};
    Histogram batchSize{&kSizeBounds};
    std::atomic<std::uint64_t> storeErrors{0};
    std::atomic<std::int64_t> connections{0};
    std::atomic<std::uint64_t> refused{0};
};

} // namespace sw
