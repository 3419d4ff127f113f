#pragma once

#include <string>

namespace sw {

// Opens the listening sockets: one per event loop, all on the same address
// and port with SO_REUSEPORT, so the kernel spreads new connections.
class ListenSocket {
  public:
    // A non-blocking listening socket, or -1 with `error` set. Port 0 picks a
    // free port; read it back with BoundPort().
    static int Open(const std::string& address, int port, std::string& error);
    static int BoundPort(int fd);
};

} // namespace sw
