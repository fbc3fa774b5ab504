#pragma once
// The room service on the simulated network (net/sim/network.h): the same RoomService and the
// same packing as RoomServer, serviced on the network's fake clock from the caller's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/sim/network.h"
#include "server/rooms/packing_outbox.h"
#include "server/rooms/room_service.h"

namespace pc::rooms {

class SimRoomServer {
 public:
  // Listens on `hostName`:`port` of `network` (port 0: a free one). `log` gets the service's
  // lines (null: none).
  SimRoomServer(net::sim::Network& network, const std::string& hostName, uint16_t port, ServiceLimits limits = {},
                Log* log = nullptr, size_t maxPeers = 4000);
  ~SimRoomServer();
  SimRoomServer(const SimRoomServer&) = delete;
  SimRoomServer& operator=(const SimRoomServer&) = delete;

  // Takes in what has arrived by the network's current time, runs the rules, and sends the
  // answers packed, as one round of RoomServer's loop.
  void service();
  const std::string& hostName() const { return host_.hostName(); }
  uint16_t port() const { return host_.port(); }
  RoomService& rooms() { return *service_; }
  net::sim::Host& host() { return host_; }
  // Disconnects every peer with DropReason::Shutdown, as RoomServer::stop does.
  void shutDown();

 private:
  struct Outbox;
  net::sim::Network& network_;
  net::sim::Host& host_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<RoomService> service_;
  std::vector<net::sim::Host::Event> events_;
};

}  // namespace pc::rooms
