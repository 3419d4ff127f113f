#include "services/Network.h"

#include "platform/Engine.h"

#include <string>

namespace sw {

namespace {

// Counts a transfer as pending for as long as its routine holds it.
struct InFlight {
    int& n;
    explicit InFlight(int& count) : n(++count) {}
    ~InFlight() { --n; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// The body of a transfer that ended well; a failed one is logged once and gives nothing.
const std::string* ReplyBody(const HttpRequest& request, Log& log) {
    if (!request.IsError()) return &request.Body();
    log.Write(request.Error());
    return nullptr;
}

} // namespace

void Network::LoadPercent(int pack, int level) {
    StartRoutine(LoadPercentNet(pack, level));
}

void Network::SendPercent(int pack, int level, int percent) {
    StartRoutine(SendPercentNet(pack, level, percent));
}

Routine Network::LoadPercentNet(int pack, int level) {
    if (!http) co_return;
    // The request belongs to this routine: it goes with the frame when the routine is discarded.
    HttpRequestPtr request = http->PostForm(
        baseUrl + fetchPath, {{"pack", std::to_string(pack)}, {"level", std::to_string(level)}});
    const InFlight counted(pending_);
    while (!request->IsDone())
        co_await NextFrame();
    const std::string* body = ReplyBody(*request, GetEngine().GetLog());
    if (!body) co_return;
    NetParam reply;
    std::string error;
    if (!NetParam::FromJson(*body, reply, error)) {
        GetEngine().GetLog().Write(error);
        co_return;
    }
    netParam_ = reply;
    if (onReply) onReply(reply.percent, reply.people);
}

void Network::LoadBandsThenReport(int pack, int level, int percent) {
    StartRoutine(LoadBandsThenReportNet(pack, level, percent));
}

Routine Network::LoadBandsThenReportNet(int pack, int level, int percent) {
    if (!http) co_return;
    HttpRequestPtr request = http->PostForm(
        baseUrl + bandsPath, {{"pack", std::to_string(pack)}, {"level", std::to_string(level)}});
    const InFlight counted(pending_);
    while (!request->IsDone())
        co_await NextFrame();
    // Started while this one still counts as in flight, so nothing waiting for the network to
    // settle sees a moment between the two.
    SendPercent(pack, level, percent);
    const std::string* body = ReplyBody(*request, GetEngine().GetLog());
    if (!body) co_return;
    NetBands reply;
    std::string error;
    if (!NetBands::FromJson(*body, reply, error)) {
        GetEngine().GetLog().Write(error);
        co_return;
    }
    if (onBands) onBands(pack, level, reply);
}

Routine Network::SendPercentNet(int pack, int level, int percent) {
    if (!http) co_return;
    HttpRequestPtr request = http->PostForm(baseUrl + reportPath, {{"pack", std::to_string(pack)},
                                                                   {"level", std::to_string(level)},
                                                                   {"percent", std::to_string(percent)}});
    const InFlight counted(pending_);
    // Only kept alive until the transfer ends; whatever came back is ignored.
    while (!request->IsDone())
        co_await NextFrame();
}

} // namespace sw
