#pragma once
// The room service and its clients on the simulated network: one fake clock, no sockets, no
// sleeps. A test runs in milliseconds and the same seed gives the same run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client.h"
#include "net/sim/scripted_peer.h"
#include "server/rooms/sim_network.h"

namespace pc::rooms::test {

using namespace pc::net;
using TestClient = net::sim::ScriptedPeer;

class RoomsTest : public ::testing::Test {
 protected:
  // Tests that need other limits, faults or a seed change these before the first connect().
  SimNetworkOptions options;

  SimNetwork& net() {
    if (!net_) net_ = std::make_unique<SimNetwork>(options);
    return *net_;
  }

  // A connected client with the nick name `nick`, in lobby "myLobby".
  TestClient& connect(const std::string& nick) {
    TestClient& c = net().addPeer(nick);
    EXPECT_TRUE(c.has("connected")) << nick << " did not connect";
    EXPECT_TRUE(c.has("lobby:myLobby")) << nick << " is not in the lobby";
    return c;
  }

  // Runs the network until `done` holds; a bound of fake seconds keeps a broken test short.
  void pumpUntil(const std::function<bool()>& done, double boundSeconds = 30) {
    ASSERT_TRUE(net().runUntil(done, boundSeconds)) << "the awaited event never came";
  }
  void pumpOnce() { net().step(); }
  // Runs for a while, so that anything in flight would have arrived.
  void settle(double seconds = 0.5) { net().runFor(seconds); }

  void createRoom(TestClient& c, const std::string& name, uint8_t maxPlayers = 2) {
    RoomOptions o;
    o.name = name;
    o.maxPlayers = maxPlayers;
    o.customProperties = {{"C0", std::string("betNumber0")}};
    o.lobbyProperties = {"C0"};
    ASSERT_TRUE(c.createRoom(o)) << c.nickName() << " could not create " << name;
  }
  void join(TestClient& c, const std::string& name) {
    ASSERT_TRUE(c.joinRoom(name)) << c.nickName() << " could not join " << name;
  }
  std::vector<RoomListEntry> roomList(TestClient& c, const std::string& filter) {
    return c.roomList("myLobby", filter);
  }
  bool logged(const std::string& part) { return net().logged(part); }

  std::unique_ptr<SimNetwork> net_;
};

}  // namespace pc::rooms::test
