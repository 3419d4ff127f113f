#include "Metrics.h"

#include <cstdio>

namespace sw {

namespace {

constexpr const char* kRouteNames[Metrics::kRoutes] = {"fetch",   "report", "static", "healthz",
                                                       "metrics", "other",  "sync"};
constexpr int kStatusCodes[] = {200, 201, 304, 400, 404, 405, 408, 412, 413, 428, 429, 500, 503, 0};

std::size_t StatusIndex(int status) {
    for (std::size_t i = 0; i + 1 < std::size(kStatusCodes); ++i)
        if (kStatusCodes[i] == status) return i;
    return std::size(kStatusCodes) - 1;
}

void AppendNumber(std::string& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    out += text;
}

} // namespace

const std::array<double, Metrics::kBuckets> Metrics::kSecondsBounds = {
    0.00025, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};
const std::array<double, Metrics::kBuckets> Metrics::kSizeBounds = {1,   2,   4,   8,    16,   32,   64,
                                                                    128, 256, 512, 1024, 2048, 4096, 8192};

void Metrics::CountRequest(Route route, int status) {
    requests[static_cast<std::size_t>(route)][StatusIndex(status)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::ObserveCommit(std::size_t reports, double seconds) {
    batchSize.Observe(static_cast<double>(reports));
    commitTime.Observe(seconds);
}

void Metrics::Histogram::Observe(double value) {
    std::size_t i = 0;
    while (i < kBuckets && value > (*bounds)[i])
        ++i;
    counts[i].fetch_add(1, std::memory_order_relaxed);
    sumMicros.fetch_add(static_cast<std::uint64_t>(value * 1e6 + 0.5), std::memory_order_relaxed);
}

void Metrics::Histogram::Render(std::string& out, const char* name) const {
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i <= kBuckets; ++i) {
        cumulative += counts[i].load(std::memory_order_relaxed);
        out += name;
        out += "_bucket{le=\"";
        if (i < kBuckets)
            AppendNumber(out, (*bounds)[i]);
        else
            out += "+Inf";
        out += "\"} " + std::to_string(cumulative) + "\n";
    }
    out += name;
    out += "_sum ";
    AppendNumber(out, static_cast<double>(sumMicros.load(std::memory_order_relaxed)) / 1e6);
    out += "\n";
    out += name;
    out += "_count " + std::to_string(cumulative) + "\n";
}

std::string Metrics::Render() const {
    std::string out;
    out += "# HELP sw_requests_total Requests answered, by route and status (status 0: any other).\n"
           "# TYPE sw_requests_total counter\n";
    for (std::size_t r = 0; r < kRoutes; ++r)
        for (std::size_t s = 0; s < kStatuses; ++s) {
            const std::uint64_t n = requests[r][s].load(std::memory_order_relaxed);
            if (n == 0) continue;
            out += "sw_requests_total{route=\"" + std::string(kRouteNames[r]) + "\",status=\"" +
                   std::to_string(kStatusCodes[s]) + "\"} " + std::to_string(n) + "\n";
        }
    const struct {
        const char* name;
        const char* help;
        const Histogram& histogram;
    } histograms[] = {
        {"sw_fetch_seconds", "Time from a fetch's first byte to its answer.", fetchLatency},
        {"sw_report_seconds", "Time from a report's first byte to its answer (after the commit).",
         reportLatency},
        {"sw_commit_seconds", "Time one batch took to commit.", commitTime},
        {"sw_batch_reports", "Reports per committed batch.", batchSize},
    };
    for (const auto& h : histograms) {
        out += std::string("# HELP ") + h.name + " " + h.help + "\n# TYPE " + h.name + " histogram\n";
        h.histogram.Render(out, h.name);
    }
    out += "# HELP sw_store_errors_total Failed commits and lost store connections.\n"
           "# TYPE sw_store_errors_total counter\n"
           "sw_store_errors_total " +
           std::to_string(storeErrors.load(std::memory_order_relaxed)) + "\n";
    out += "# HELP sw_connections_open Client connections open now.\n"
           "# TYPE sw_connections_open gauge\n"
           "sw_connections_open " +
           std::to_string(connections.load(std::memory_order_relaxed)) + "\n";
    out += "# HELP sw_connections_refused_total Connections refused, or silent ones closed, past the "
           "connection limit.\n"
           "# TYPE sw_connections_refused_total counter\n"
           "sw_connections_refused_total " +
           std::to_string(refused.load(std::memory_order_relaxed)) + "\n";
    return out;
}

} // namespace sw
