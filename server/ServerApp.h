#pragma once

#include "ServerOptions.h"

namespace sw {

// Wires the server together and runs it until SIGTERM or SIGINT:
// store -> writer thread -> one event loop per thread. Shutdown stops
// accepting, lets every report in flight be committed and answered, then
// closes the store, so every acknowledged report is on disk.
class ServerApp {
  public:
    // Returns the process exit code: 0 after a clean shutdown, 1 when the
    // server could not start (one line on stderr says why).
    static int Run(const ServerOptions& options);
};

} // namespace sw
