#pragma once
// ENet transports. A hub is one ENet host (one UDP socket) that can carry many connections:
// the load tool runs hundreds of simulated clients on one hub; a lone client owns its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

typedef struct _ENetHost ENetHost;

namespace pc::net {

class EnetHub : public std::enable_shared_from_this<EnetHub> {
 public:
  // A hub for up to `maxConnections` transports; its socket binds `bindAddress` (an IP; empty:
  // every interface) on an ephemeral port.
  static std::shared_ptr<EnetHub> create(size_t maxConnections, const std::string& bindAddress = "");
  ~EnetHub();
  // A transport whose events this hub routes; call service() before polling it.
  std::unique_ptr<Transport> makeTransport();
  // Sends everything queued and routes every event that has arrived to its transport, waiting
  // up to `waitMs` for the first one.
  void service(uint32_t waitMs = 0);
  ENetHost* host() { return host_; }

 private:
  EnetHub() = default;
  ENetHost* host_ = nullptr;
};

// A transport with a hub of its own, serviced by its own poll(). Its socket is made when it
// connects, bound to the loopback address when the server is on this machine's loopback.
std::unique_ptr<Transport> makeEnetTransport();

}  // namespace pc::net
