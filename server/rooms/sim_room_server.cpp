/*
 * Runs the room service as one host on a simulated network, with the network's clock as its only
 * time. A service() round polls events from the host into the RoomService, whose answers go
 * through the Outbox back to the host. The caller has to keep calling service(), since nothing
 * here runs on its own.
 */
#include "server/rooms/sim_room_server.h"

namespace pc::rooms {

struct SimRoomServer::Outbox : PackingOutbox {
  explicit Outbox(net::sim::Host& h) : host(h) {}
  net::sim::Host& host;
  void sendPacket(PeerId peer, uint8_t channel, const uint8_t* packet, size_t size) override {
    host.send(peer, channel, std::vector<uint8_t>(packet, packet + size));
  }
  void disconnectPeer(PeerId peer, DropReason why) override { host.disconnect(peer, uint32_t(why)); }
};

SimRoomServer::SimRoomServer(net::sim::Network& network, const std::string& hostName, uint16_t port,
                             ServiceLimits limits, Log* log, size_t maxPeers)
    : network_(network), host_(network.listen(hostName, port)), outbox_(std::make_unique<Outbox>(host_)) {
  host_.setMaxConnections(maxPeers);
  // The service holds on to the outbox, so it is built after it and, as the later member,
  // destroyed before it.
  service_ = std::make_unique<RoomService>(limits, *outbox_, log);
}

SimRoomServer::~SimRoomServer() = default;

void SimRoomServer::service() {
  events_.clear();
  host_.poll(events_);
  double now = network_.now();
  for (auto& e : events_) {
    switch (e.kind) {
      case net::sim::Host::Event::Connected:
        // The outbox learns of the peer first, so that whatever the service sends from connected()
        // has a peer to go to.
        outbox_->addPeer(e.connection);
        service_->connected(e.connection, now);
        break;
      case net::sim::Host::Event::Received:
        if (outbox_->hasPeer(e.connection))
          service_->received(e.connection, e.channel, e.data.data(), e.data.size(), now);
        break;
      case net::sim::Host::Event::Disconnected:
        outbox_->removePeer(e.connection);
        service_->disconnected(e.connection);
        break;
    }
  }
  // The flush comes last so that answers to the events and to the tick leave in this same round.
  service_->tick(now);
  outbox_->flush();
}

void SimRoomServer::shutDown() {
  service();
  for (PeerId peer : outbox_->peers()) {
    outbox_->drop(peer, DropReason::Shutdown);
    service_->disconnected(peer);
  }
}

}  // namespace pc::rooms
