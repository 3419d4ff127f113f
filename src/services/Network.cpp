#include "services/Network.h"

#include "platform/Engine.h"

#include <string>

namespace sw {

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
    ++pending_;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{pending_};
    while (!request->IsDone())
        co_await NextFrame();
    if (request->IsError()) {
        GetEngine().GetLog().Write(request->Error());
        co_return;
    }
    NetParam reply;
    std::string error;
    if (!NetParam::FromJson(request->Body(), reply, error)) {
        GetEngine().GetLog().Write(error);
        co_return;
    }
    netParam_ = reply;
    if (onReply) onReply(reply.percent, reply.people);
}

void Network::LoadBands(int pack, int level) {
    StartRoutine(LoadBandsNet(pack, level));
}

Routine Network::LoadBandsNet(int pack, int level) {
    if (!http) co_return;
    HttpRequestPtr request = http->PostForm(
        baseUrl + bandsPath, {{"pack", std::to_string(pack)}, {"level", std::to_string(level)}});
    ++pending_;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{pending_};
    while (!request->IsDone())
        co_await NextFrame();
    if (request->IsError()) {
        GetEngine().GetLog().Write(request->Error());
        co_return;
    }
    NetBands reply;
    std::string error;
    if (!NetBands::FromJson(request->Body(), reply, error)) {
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
    ++pending_;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{pending_};
    // Only kept alive until the transfer ends; whatever came back is ignored.
    while (!request->IsDone())
        co_await NextFrame();
}

} // namespace sw
