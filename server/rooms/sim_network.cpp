/*
 * Runs a room server and its clients on one simulated network, driven by a simulated clock. Time
 * moves only in step(), which advances the network and then services the server, the peers and the
 * hooks in turn; runFor() and runUntil() repeat it. Adding a connecting peer also runs steps, so
 * the other peers move on meanwhile.
 */
#include "server/rooms/sim_network.h"

#include <algorithm>

namespace pc::rooms {

// The seed is read from options_ because the parameter has been moved from; options_ must
// therefore be declared before network_.
SimNetwork::SimNetwork(SimNetworkOptions options) : options_(std::move(options)), network_(options_.seed) {
  network_.setDefaultFaults(options_.faults);
  log_.setLevel(LogLevel::Off);
  log_.setCapture(options_.keepLog);
  server_ = std::make_unique<SimRoomServer>(network_, options_.roomsHost, options_.roomsPort, options_.limits,
                                            options_.keepLog ? &log_ : nullptr, options_.maxPeers);
}

SimNetwork::~SimNetwork() = default;

std::unique_ptr<net::sim::SimTransport> SimNetwork::makeClientTransport() { return network_.makeTransport(); }

std::unique_ptr<net::sim::SimTransport> SimNetwork::makeClientTransport(const net::sim::LinkFaults& faults) {
  return network_.makeTransport(faults);
}

// The returned function captures this, so it must not outlive the SimNetwork. The caller owns the
// transport; lastFactoryTransport_ merely points at the latest one.
std::function<std::unique_ptr<net::Transport>()> SimNetwork::transportFactory() {
  return [this]() -> std::unique_ptr<net::Transport> {
    auto t = network_.makeTransport();
    lastFactoryTransport_ = t.get();
    return t;
  };
}

net::sim::ScriptedPeer& SimNetwork::addPeer(const std::string& nickName, const PeerOptions& options) {
  auto transport = options.faults ? network_.makeTransport(*options.faults) : network_.makeTransport();
  peers_.push_back(std::make_unique<net::sim::ScriptedPeer>(std::move(transport), nickName, this));
  net::sim::ScriptedPeer& peer = *peers_.back();
  // The lobby is joined only after a successful connect; the peer is returned either way.
  if (options.connect && peer.connectAndWait(roomsHost(), roomsPort()) && !options.lobby.empty())
    peer.joinLobby(options.lobby);
  return peer;
}

net::sim::RawPeer& SimNetwork::addRawPeer() {
  rawPeers_.push_back(std::make_unique<net::sim::RawPeer>(network_.makeTransport()));
  net::sim::RawPeer& raw = *rawPeers_.back();
  std::string error;
  // The wait also ends on a refusal or the timeout, so callers should check raw.connected.
  if (raw.connect(roomsHost(), roomsPort(), error)) runUntil([&] { return raw.connected || raw.disconnected; });
  return raw;
}

void SimNetwork::removePeer(net::sim::ScriptedPeer& peer) {
  peers_.erase(std::remove_if(peers_.begin(), peers_.end(), [&](const auto& p) { return p.get() == &peer; }),
               peers_.end());
}

void SimNetwork::step() {
  network_.advance(options_.step);
  server_->service();
  double now = network_.now();
  // A peer's callback may add peers: index, not iterators.
  for (size_t i = 0; i < peers_.size(); ++i) peers_[i]->service(now);
  for (size_t i = 0; i < rawPeers_.size(); ++i) rawPeers_[i]->poll();
  for (size_t i = 0; i < hooks_.size(); ++i) hooks_[i](options_.step);
}

void SimNetwork::runFor(double seconds) {
  // Half a step of slack absorbs rounding in the summed clock. With steps of 0.01, one second ends
  // at 0.995: step 99 falls short and step 100 passes it.
  double until = now() + seconds - options_.step * 0.5;
  while (now() < until) step();
}

bool SimNetwork::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  double until = now() + timeoutSeconds;
  while (!done()) {
    if (now() >= until) return false;
    step();
  }
  return true;
}

}  // namespace pc::rooms
