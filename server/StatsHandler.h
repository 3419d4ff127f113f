#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "StatsForm.h"
#include "StatsReader.h"

#include <optional>
#include <string>

class StaticSite;

// Decides what one request gets. Fetches are answered at once from the
// reader; a valid report is handed back to the caller, which answers only
// after the writer has committed it. Never throws on any input.
//
//   POST /pictures/get_params.php  pack, level           -> {"percent":mean,"people":count}
//   POST /pictures/set_params.php  pack, level, percent  -> {"ok":true} once stored
//   GET/HEAD anything else         the web folder, when one is served
class StatsHandler {
  public:
    struct Outcome {
        HttpResponse response;             // when report is empty
        std::optional<StatsReport> report; // to be committed, then answered
    };

    StatsHandler(StatsReader& reader, const StaticSite* site) : reader(reader), site(site) {}

    Outcome Handle(const HttpRequest& request);

    static HttpResponse ReportStored();
    static HttpResponse ReportFailed();
    // The fetch reply for given totals; the mean is written in its shortest exact form.
    static std::string FetchReply(const LevelStats& stats);

  private:
    StatsReader& reader;
    const StaticSite* site;
};
