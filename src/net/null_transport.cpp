// Platforms without a built-in transport yet (the browser build until its WebSocket transport
// lands): the client reports that it cannot connect.
#include "net/transport.h"

namespace pc::net {

std::unique_ptr<Transport> makeDefaultTransport() { return nullptr; }

}  // namespace pc::net
