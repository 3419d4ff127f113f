/*
 * Counts what the server does in relaxed atomics and writes it all out as one Prometheus text
 * page. Requests land in a route by status table, and timings and batch sizes in histograms; a
 * render reads these while other threads go on counting, so a page is not one frozen instant.
 * Process figures are read from the system and store figures from the store's status at each
 * render. The small helpers at the top write the text, and a metric's header has to come before
 * its samples.
 */
#include "Metrics.h"

#include "StatsStore.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef SW_STATS_VERSION
// Must be a string literal when the build defines it: the build info sample joins it to the text
// around it at compile time.
#define SW_STATS_VERSION "unknown"
#endif

namespace sw {

namespace {

// Indexed by Route, so the order must match the enum. A route added without a name here would
// leave a null pointer, which the render turns into a std::string.
constexpr const char* kRouteNames[Metrics::kRoutes] = {"fetch",   "report", "static", "healthz",
                                                       "metrics", "other",  "sync",   "bands"};
// The label values of the status table, in column order. The length must equal kStatuses, and the
// 0 must stay last because StatusIndex uses that place for every code not listed.
constexpr int kStatusCodes[] = {200, 201, 304, 400, 404, 405, 408, 412, 413, 428, 429, 500, 503, 0};

// Gives the column for a status: 404 is found at 4, while 301 matches nothing and gets the last
// one, 13, shown as status 0. The loop stops short of the final entry, so a lookup never fails and
// the index always fits the table.
std::size_t StatusIndex(int status) {
    for (std::size_t i = 0; i + 1 < std::size(kStatusCodes); ++i)
        if (kStatusCodes[i] == status) return i;
    return std::size(kStatusCodes) - 1;
}

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and `ec` needs no check.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

void Header(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// `labels` is the finished inside of the braces, such as route="fetch",status="200". It is written
// as given, so values must already be fit for the format: no bare quotes, backslashes or line
// breaks.
void Sample(std::string& out, const char* name, double value, const std::string& labels = "") {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += ' ';
    AppendNumber(out, value);
    out += '\n';
}

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

// Fetches are answered from memory in microseconds: the buckets start at 10 us.
const std::array<double, 18> Metrics::kLatencyBounds = {1e-5,  2.5e-5, 5e-5,  1e-4, 2.5e-4, 5e-4,
                                                        0.001, 0.0025, 0.005, 0.01, 0.025,  0.05,
                                                        0.1,   0.25,   0.5,   1,    2.5,    10};
const std::array<double, 14> Metrics::kSecondsBounds = {0.00025, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                        0.05,    0.1,    0.25,  0.5,   1,     2.5,  10};
const std::array<double, 14> Metrics::kSizeBounds = {1,   2,   4,   8,    16,   32,   64,
                                                     128, 256, 512, 1024, 2048, 4096, 8192};

// Taken when the object is made, so the start time reported is that of the Metrics object, which
// should be built early in the process.
Metrics::Metrics() : startTime(UnixNow()) {}

// Relaxed order is enough, since a counter guards no other data: no increment is lost, and nothing
// is read on the strength of its value.
void Metrics::CountRequest(Route route, int status) {
    requests[static_cast<std::size_t>(route)][StatusIndex(status)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::ObserveCommit(std::size_t reports, double seconds) {
    batchSize.Observe(static_cast<double>(reports));
    commitTime.Observe(seconds);
}

// Finds the first bound not below the value, so a value equal to a bound counts under it, as `le`
// demands. With the latency bounds, 0.00003 passes 1e-5 and 2.5e-5 and lands in bucket 2 (5e-5);
// 12 passes all 18 and lands in bucket 18, the +Inf one. Bounds must be ascending and no more than
// kMaxBuckets.
void Metrics::Histogram::Observe(double value) {
    std::size_t i = 0;
    while (i < bounds.size() && value > bounds[i])
        ++i;
    counts[i].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept as whole millionths so that one integer add updates it; the 0.5 rounds to
    // the nearest. Batch sizes go the same way: 3 reports add 3000000, and Render divides back to
    // 3. Values must not be negative, as the sum is unsigned.
    sumMicros.fetch_add(static_cast<std::uint64_t>(value * 1e6 + 0.5), std::memory_order_relaxed);
}

// Adds the buckets up as it goes: counts of 3, 0 and 2 are written as 3, 3 and 5. The count line
// reuses the last running total instead of a counter of its own, so it always equals the +Inf
// bucket even if observations arrive meanwhile. The sum is read separately and may be slightly
// ahead.
void Metrics::Histogram::Render(std::string& out, const char* name) const {
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i <= bounds.size(); ++i) {
        cumulative += counts[i].load(std::memory_order_relaxed);
        out += name;
        out += "_bucket{le=\"";
        if (i < bounds.size())
            AppendNumber(out, bounds[i]);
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

void Metrics::RenderProcess(std::string& out) const {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second figure in statm is the resident size in pages, turned into bytes below. If
        // the file cannot be opened or parsed, the gauge shows 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    int fds = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        // Skips the "." and ".." entries; the rest have descriptor numbers as names.
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++fds;
        closedir(dir);
        --fds; // the one reading the folder
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds and microseconds are added apart, then joined: 1.5 s of user and 0.7 s of
    // system time give 1 + 1200000 / 1e6 = 2.2.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);

    Header(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    Sample(out, "process_resident_memory_bytes", static_cast<double>(resident) * sysconf(_SC_PAGESIZE));
    Header(out, "process_open_fds", "gauge", "Number of open file descriptors.");
    Sample(out, "process_open_fds", fds);
    Header(out, "process_max_fds", "gauge", "Maximum number of open file descriptors.");
    Sample(out, "process_max_fds", static_cast<double>(limit.rlim_cur));
    Header(out, "process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
    Sample(out, "process_cpu_seconds_total", cpu);
    Header(out, "process_start_time_seconds", "gauge",
           "Start time of the process since the Unix epoch in seconds.");
    Sample(out, "process_start_time_seconds", startTime);
}

// With a null store a default status stands in, so the page keeps its shape while a database is
// awaited; sw_store_open tells the two cases apart.
void Metrics::RenderStore(std::string& out, const StatsStore* store) {
    const StoreStatus status = store ? store->Status() : StoreStatus{};
    Header(out, "sw_store_open", "gauge",
           "Whether the store is open (0 while a database is waited for at start).");
    Sample(out, "sw_store_open", store ? 1 : 0);
    Header(out, "sw_store_connected", "gauge", "Whether each of the store's connections works now.");
    for (const StoreStatus::Link& link : status.links)
        Sample(out, "sw_store_connected", link.connected ? 1 : 0,
               std::string("connection=\"") + link.name + "\"");
    Header(out, "sw_store_reconnects_total", "counter",
           "Connections to the store made again after one was lost.");
    for (const StoreStatus::Link& link : status.links)
        Sample(out, "sw_store_reconnects_total", static_cast<double>(link.reconnects),
               std::string("connection=\"") + link.name + "\"");
    Header(out, "sw_cache_levels", "gauge", "Levels whose totals the cache holds.");
    Sample(out, "sw_cache_levels", static_cast<double>(status.cachedLevels));
    Header(out, "sw_cache_last_reload_timestamp_seconds", "gauge",
           "When the cache was last loaded whole from the store, since the Unix epoch.");
    Sample(out, "sw_cache_last_reload_timestamp_seconds", status.lastLoad);
    // Written only for a store that listens to other instances, so these two series are absent
    // elsewhere, not zero.
    if (status.notifies) {
        Header(out, "sw_notifications_received_total", "counter",
               "Notifications of other instances' commits received.");
        Sample(out, "sw_notifications_received_total", static_cast<double>(status.notificationsReceived));
        Header(out, "sw_notifications_applied_total", "counter",
               "Notifications whose totals were applied to the cache.");
        Sample(out, "sw_notifications_applied_total", static_cast<double>(status.notificationsApplied));
    }
}

std::string Metrics::Render(const StatsStore* store, bool draining) const {
    std::string out;
    Header(out, "sw_build_info", "gauge", "The server's version, always 1.");
    Sample(out, "sw_build_info", 1, "version=\"" SW_STATS_VERSION "\"");
    RenderProcess(out);

    Header(out, "sw_requests_total", "counter",
           "Requests answered, by route and status (status 0: any other).");
    // Writes all 8 x 14 = 112 series, including those still at zero.
    for (std::size_t r = 0; r < kRoutes; ++r)
        for (std::size_t s = 0; s < kStatuses; ++s)
            Sample(out, "sw_requests_total",
                   static_cast<double>(requests[r][s].load(std::memory_order_relaxed)),
                   "route=\"" + std::string(kRouteNames[r]) + "\",status=\"" +
                       std::to_string(kStatusCodes[s]) + "\"");
    // Holds references because a Histogram contains atomics and cannot be copied; the table lives
    // only for this call.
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
        Header(out, h.name, "histogram", h.help);
        h.histogram.Render(out, h.name);
    }
    Header(out, "sw_store_errors_total", "counter",
           "Failed commits and lost store connections (once per failure, not per batch refused during an "
           "outage).");
    Sample(out, "sw_store_errors_total", static_cast<double>(storeErrors.load(std::memory_order_relaxed)));
    Header(out, "sw_reports_waiting", "gauge", "Reports handed to the writer and not yet answered.");
    Sample(out, "sw_reports_waiting", static_cast<double>(reportsWaiting.load(std::memory_order_relaxed)));
    Header(out, "sw_connections_open", "gauge", "Client connections open now.");
    Sample(out, "sw_connections_open", static_cast<double>(connections.load(std::memory_order_relaxed)));
    Header(out, "sw_connections_refused_total", "counter",
           "Connections refused, or closed to make room, at the connection limits.");
    Sample(out, "sw_connections_refused_total", static_cast<double>(refused.load(std::memory_order_relaxed)));
    Header(out, "sw_draining", "gauge", "1 once a shutdown has begun.");
    Sample(out, "sw_draining", draining ? 1 : 0);
    RenderStore(out, store);
    return out;
}

} // namespace sw
