#pragma once

#include <atomic>
#include <string>
#include <thread>

// A loopback TCP relay between the server and its database, to play the
// database's failures: Pause() stops moving bytes (a stalled host: the
// connections stay open, nothing answers), Drop() closes every connection
// and turns new ones away (a stopped database), Resume() goes back to relaying.
class TcpProxy {
  public:
    TcpProxy(std::string upstreamHost, int upstreamPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int Port() const { return port; }
    void Pause() { mode.store(kPaused); }
    void Drop() { mode.store(kDropping); }
    void Resume() { mode.store(kRelaying); }

  private:
    static constexpr int kRelaying = 0, kPaused = 1, kDropping = 2;
    void Run();

    std::string host;
    int upstreamPort;
    int listenFd = -1;
    int port = 0;
    std::atomic<int> mode{kRelaying};
    std::atomic<bool> stop{false};
    std::thread thread;
};
