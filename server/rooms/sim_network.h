#pragma once
// One process, one fake clock: the room service, scripted peers and any client under test on
// the simulated network (net/sim/network.h), with seeded faults per link. Tests run in
// milliseconds and the same seed gives the same run.
//
//   pc::rooms::SimNetwork net({.seed = 7});
//   net::sim::ScriptedPeer& alice = net.addPeer("Alice");        // connected, in "myLobby"
//   ASSERT_TRUE(alice.createRoom({.name = "4711_C0_Private", .maxPlayers = 2}));
//
//   // The game under test: its real pc::net::Client on a simulated transport, stepped with
//   // the engine on the same clock.
//   engine.setService(std::make_shared<game::OnlineTransportFactory>(
//       game::OnlineTransportFactory{net.transportFactory()}));
//   // the game connects to net.roomsHost() : net.roomsPort()
//   net.onStep([&](double dt) { engine.frame(float(dt)); });
//   ASSERT_TRUE(net.runUntil([&] { return alice.has("entered:2"); }));
//
// A step moves the clock by `step` seconds, services the room server, then every scripted peer
// in the order they were added, then the step hooks (the engine of the game under test).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "net/sim/network.h"
#include "net/sim/scripted_peer.h"
#include "server/rooms/sim_room_server.h"

namespace pc::rooms {

struct SimNetworkOptions {
  uint64_t seed = 1;
  std::string roomsHost = "127.0.0.1";
  uint16_t roomsPort = 47800;
  ServiceLimits limits;  // the declared defaults unless changed
  size_t maxPeers = 4000;
  net::sim::LinkFaults faults;  // every link's faults unless a transport is given its own
  double step = 1.0 / 60;       // the fake seconds one step moves the clock
  bool keepLog = true;          // keep the service's log lines (log(), logged()), printing none
};

struct PeerOptions {
  bool connect = true;                         // connect (and wait until welcomed)
  std::string lobby = "myLobby";               // then join this lobby (empty: none)
  std::optional<net::sim::LinkFaults> faults;  // this peer's link (default: the network's)

  // A peer that has not connected yet (call peer.connect or connectAndWait).
  static PeerOptions unconnected() {
    PeerOptions o;
    o.connect = false;
    return o;
  }
  static PeerOptions withFaults(const net::sim::LinkFaults& f) {
    PeerOptions o;
    o.faults = f;
    return o;
  }
};

class SimNetwork : public net::sim::Pump {
 public:
  explicit SimNetwork(SimNetworkOptions options = {});
  ~SimNetwork() override;
  SimNetwork(const SimNetwork&) = delete;
  SimNetwork& operator=(const SimNetwork&) = delete;

  net::sim::Network& network() { return network_; }
  SimRoomServer& server() { return *server_; }
  double now() const { return network_.now(); }
  double stepSeconds() const { return options_.step; }
  const std::string& roomsHost() const { return server_->hostName(); }
  uint16_t roomsPort() const { return server_->port(); }

  // ---- the client under test ----
  // A transport on this network (with the network's faults, or `faults`); connect it to
  // roomsHost():roomsPort().
  std::unique_ptr<net::sim::SimTransport> makeClientTransport();
  std::unique_ptr<net::sim::SimTransport> makeClientTransport(const net::sim::LinkFaults& faults);
  // Makes transports on this network: what the game's OnlineTransportFactory wants. The last
  // transport it made is lastFactoryTransport() (to cut its link or change its faults).
  std::function<std::unique_ptr<net::Transport>()> transportFactory();
  net::sim::SimTransport* lastFactoryTransport() const { return lastFactoryTransport_; }

  // ---- scripted peers (owned here, serviced every step) ----
  // A peer named `nickName`; by default connected and in the lobby "myLobby" when this returns
  // (where that can fail, e.g. over a cut link, check peer.client().isConnected()).
  net::sim::ScriptedPeer& addPeer(const std::string& nickName, const PeerOptions& options = {});
  // A raw peer, connected at the transport level (it has not said hello); polled every step.
  net::sim::RawPeer& addRawPeer();
  // Ends a peer as its process would end: the client goes, its transport disconnects.
  void removePeer(net::sim::ScriptedPeer& peer);
  const std::vector<std::unique_ptr<net::sim::ScriptedPeer>>& peers() const { return peers_; }

  // ---- time ----
  void step();
  // Steps until `seconds` of fake time have passed.
  void runFor(double seconds);
  // Steps until `done` holds (true) or `timeoutSeconds` of fake time passed (false).
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 30) override;
  // Runs after every step, with the step's seconds (e.g. the engine's frame).
  void onStep(std::function<void(double dt)> hook) { hooks_.push_back(std::move(hook)); }

  // ---- the service's log ----
  Log& log() { return log_; }
  bool logged(const std::string& part) const { return log_.contains(part); }

 private:
  SimNetworkOptions options_;
  net::sim::Network network_;
  std::unique_ptr<SimRoomServer> server_;
  std::vector<std::unique_ptr<net::sim::ScriptedPeer>> peers_;
  std::vector<std::unique_ptr<net::sim::RawPeer>> rawPeers_;
  std::vector<std::function<void(double)>> hooks_;
  Log log_;
  net::sim::SimTransport* lastFactoryTransport_ = nullptr;
};

}  // namespace pc::rooms
