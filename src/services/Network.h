#pragma once
// Crowd statistics client: fetches each level's figure and player count from the statistics server
// and reports the player's own figure when a level is solved. Failures only reach the log.

#include "platform/Component.h"
#include "platform/Http.h"
#include "services/NetBands.h"
#include "services/NetParam.h"

#include <functional>
#include <string>

namespace sw {

class Network : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    std::string baseUrl;        // scheme and host of the statistics server, ending in "/"
    HttpClient* http = nullptr; // the app's HTTP client; without one no request is made
    // Told of every reply that was read (figure in percent, player count); the scene hands it to
    // the level controller.
    std::function<void(float percent, int people)> onReply;
    // Told of every bands reply that was read, with the level it was asked for.
    std::function<void(int pack, int level, const NetBands& bands)> onBands;

    static constexpr const char* fetchPath = "pictures/get_params.php";
    static constexpr const char* reportPath = "pictures/set_params.php";
    static constexpr const char* bandsPath = "pictures/get_bands.php";

    // --- Operations -----------------------------------------------------------------
    // Starts LoadPercentNet(pack, level) and returns at once; level counts from 1.
    void LoadPercent(int pack, int level);
    // The level end: asks for the level's ten bands of ink left (for its chart), then reports the
    // player's figure once the bands have come or failed, so the chart is the others' alone; sent
    // together, the report could be counted before the bands were read. The bands follow the
    // fetch's client, limits and failure rule: a failure is one log line and no chart.
    void LoadBandsThenReport(int pack, int level, int percent);
    // Posts the player's figure (whole percent) and returns at once; the outcome is ignored.
    void SendPercent(int pack, int level, int percent);

    const NetParam& GetNetParam() const { return netParam_; } // the last reply read
    int Pending() const { return pending_; }                  // fetches and reports in flight

    ~Network() override { StopAllRoutines(); } // routines count on the fields below

  private:
    Routine LoadPercentNet(int pack, int level);
    Routine LoadBandsThenReportNet(int pack, int level, int percent);
    Routine SendPercentNet(int pack, int level, int percent);

    NetParam netParam_; // the last reply read
    int pending_ = 0;
};

} // namespace sw
