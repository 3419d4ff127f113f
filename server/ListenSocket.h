#pragma once

#include <string>

namespace sw {

// Opens the listening sockets: one per event loop, all on the same address
// and port with SO_REUSEPORT, so the kernel spreads new connections.
class ListenSocket {
  public:
    // A non-blocking listening socket, or -1 with `error` set. Port 0 picks a
    // free port; read it back with BoundPort(). With `refuseServed`, a port
    // that another socket already listens on is an error, even one that
    // would share it: SO_REUSEPORT is for this server's own loops (and for
    // an explicit handover), not for two servers splitting the traffic.
    static int Open(const std::string& address, int port, bool refuseServed, std::string& error);
    static int BoundPort(int fd);
};

} // namespace sw
