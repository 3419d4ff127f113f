// The frame loop never waits on the network: one frame (poll the HTTP client, run the engine) with
// transfers in flight to a server that accepts and never answers, against the same frame with none.
// Compare the per-frame times across the arguments; they should match within noise.

#include "../tests/services/ScriptedHttpServer.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/headless/HeadlessBackend.h"
#include "services/Network.h"

#include <benchmark/benchmark.h>

namespace {

using sw::test::ScriptedHttpServer;

void BM_FrameWithHangingTransfers(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    ScriptedHttpServer server([](const auto&) { return ScriptedHttpServer::Reply{200, "", true}; });
    sw::HttpClient http;
    sw::HeadlessBackend backend;
    sw::Engine engine(backend, sw::ScreenInfo{});
    auto& level = engine.Root().AddChild("level");
    for (int i = 0; i < 50; ++i)
        level.AddChild("tile" + std::to_string(i)).AddImage();
    auto& network = level.AddComponent<sw::Network>();
    network.http = &http;
    network.baseUrl = server.Url();
    engine.CreateComponents();
    engine.RunFrame(1.0f / 60);
    for (int i = 0; i < inFlight; ++i)
        network.LoadPercent(1, i + 1);
    // Let every transfer connect and send its request, so the frames below see them waiting.
    server.WaitFor([&] {
        http.Poll();
        return static_cast<int>(server.Requests().size()) == inFlight;
    });
    for (auto _ : state) {
        http.Poll();
        engine.RunFrame(1.0f / 60);
    }
    if (http.InFlight() != inFlight) state.SkipWithError("transfers ended early");
    state.counters["inFlight"] = http.InFlight();
}
BENCHMARK(BM_FrameWithHangingTransfers)->Arg(0)->Arg(1)->Arg(8)->Arg(64);

} // namespace

BENCHMARK_MAIN();
