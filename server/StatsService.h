#pragma once

#include "HttpService.h"
#include "StatsHandler.h"
#include "SyncHandler.h"

#include <memory>

namespace sw {

class ReportWriter;
class StatsReader;

// The statistics server as one event loop's application: StatsHandler
// decides, fetches are answered at once, a report is handed to the writer
// and answered once its batch is decided; each answer is counted by route
// and refusals are logged with the player's address.
class StatsService final : public HttpService {
  public:
    // The reader comes from the writer's store once that is open.
    StatsService(const ServerContext& context, ReportWriter& writer);
    ~StatsService() override;

    std::optional<HttpResponse> Handle(const HttpRequest& request, const RequestInfo& info,
                                       const DeferredAnswer& later) override;
    void Refused(int status, const RequestInfo& info, std::string_view why) override;
    void ConnectionOpened() override;
    void ConnectionClosed() override;
    void ConnectionRefused() override;

  private:
    std::unique_ptr<StatsReader> reader;
    const ServerContext& context;
    StatsHandler handler;
    ReportWriter& writer;
    std::optional<SyncHandler> sync;
};

} // namespace sw
