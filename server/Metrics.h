#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace sw {

class StatsStore;

// What the server counts for /metrics, in the Prometheus text format.
// Lock-free counters: every loop thread and the writer update them. Every
// series a label set can take is written from the start, at zero, so alert
// rules need no `or vector(0)`.
class Metrics {
  public:
    enum class Route { Fetch, Report, Static, Health, Metrics, Other, Sync, Bands };
    static constexpr std::size_t kRoutes = 8;

    Metrics();

    void CountRequest(Route route, int status);
    void ObserveFetch(double seconds) { fetchLatency.Observe(seconds); }
    void ObserveReport(double seconds) { reportLatency.Observe(seconds); }
    void ObserveCommit(std::size_t reports, double seconds);
    void StoreError() { storeErrors.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionOpened() { connections.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed() { connections.fetch_sub(1, std::memory_order_relaxed); }
    void ConnectionRefused() { refused.fetch_add(1, std::memory_order_relaxed); }
    std::int64_t OpenConnections() const { return connections.load(std::memory_order_relaxed); }
    // Reports handed to the writer and not yet answered.
    void ReportsQueued(std::int64_t n) { reportsWaiting.fetch_add(n, std::memory_order_relaxed); }

    // `store`: the open store whose connections and cache are reported, or
    // null; `draining`: whether a shutdown has begun.
    std::string Render(const StatsStore* store, bool draining) const;

  private:
    static constexpr std::size_t kStatuses = 14; // see StatusIndex
    static constexpr std::size_t kMaxBuckets = 20;

    // Cumulative bucket counts as Prometheus wants them are made at render
    // time; each observation bumps one bucket.
    struct Histogram {
        std::span<const double> bounds;
        std::array<std::atomic<std::uint64_t>, kMaxBuckets + 1> counts{};
        std::atomic<std::uint64_t> sumMicros{0};
        explicit Histogram(std::span<const double> bounds) : bounds(bounds) {}
        void Observe(double value);
        void Render(std::string& out, const char* name) const;
    };

    static const std::array<double, 18> kLatencyBounds;
    static const std::array<double, 14> kSecondsBounds;
    static const std::array<double, 14> kSizeBounds;

    void RenderProcess(std::string& out) const;
    static void RenderStore(std::string& out, const StatsStore* store);

    std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kRoutes> requests{};
    Histogram fetchLatency{kLatencyBounds};
    Histogram reportLatency{kLatencyBounds};
    Histogram commitTime{kSecondsBounds};
    Histogram batchSize{kSizeBounds};
    std::atomic<std::uint64_t> storeErrors{0};
    std::atomic<std::int64_t> connections{0};
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::int64_t> reportsWaiting{0};
    double startTime = 0; // Unix seconds
};

} // namespace sw
