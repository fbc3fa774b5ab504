#pragma once
// End to end over real ENet: a real room server on an ephemeral 127.0.0.1 port and real
// clients, pumped from the test's thread the way the game pumps them once per frame, on the
// wall clock. Only a few tests run this way; the rules are tested on the simulated network.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client.h"
#include "net/enet_transport.h"
#include "net/sim/scripted_peer.h"
#include "server/rooms/room_server.h"

namespace pc::rooms::test {

using namespace pc::net;

inline double clockSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Services ENet clients until a condition holds; the bound only keeps a broken test from hanging.
class WallClockPump : public net::sim::Pump {
 public:
  std::vector<net::sim::ScriptedPeer*> peers;
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override {
    double until = clockSeconds() + timeoutSeconds;
    while (!done()) {
      if (clockSeconds() >= until) return false;
      for (auto* p : peers) p->service(clockSeconds());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
};

class EnetRoomsTest : public ::testing::Test {
 protected:
  ServerConfig config;

  void SetUp() override {
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.statsIntervalSeconds = 0;
    log_.setLevel(LogLevel::Off);
    log_.setCapture(true);
    config.log = &log_;
  }
  void TearDown() override {
    pump_.peers.clear();
    clients_.clear();
    if (server_) server_->stop();
  }

  void startServer() {
    server_ = std::make_unique<RoomServer>(config);
    std::string err;
    auto port = server_->start(&err);
    ASSERT_TRUE(port.has_value()) << err;
    port_ = *port;
  }

  // A client over ENet that has not connected yet.
  net::sim::ScriptedPeer& newClient(const std::string& nick) {
    clients_.push_back(std::make_unique<net::sim::ScriptedPeer>(makeEnetTransport(), nick, &pump_));
    pump_.peers.push_back(clients_.back().get());
    return *clients_.back();
  }
  // A connected client in lobby "myLobby".
  net::sim::ScriptedPeer& connect(const std::string& nick) {
    if (!server_) startServer();
    net::sim::ScriptedPeer& c = newClient(nick);
    EXPECT_TRUE(c.connectAndWait("127.0.0.1", port_, 20)) << nick;
    EXPECT_TRUE(c.joinLobby("myLobby")) << nick;
    return c;
  }
  void pumpUntil(const std::function<bool()>& done, double boundSeconds = 20) {
    ASSERT_TRUE(pump_.runUntil(done, boundSeconds)) << "the awaited event never came";
  }
  bool logged(const std::string& part) { return log_.contains(part); }

  std::unique_ptr<RoomServer> server_;
  uint16_t port_ = 0;
  WallClockPump pump_;
  std::vector<std::unique_ptr<net::sim::ScriptedPeer>> clients_;
  Log log_;
};

}  // namespace pc::rooms::test
