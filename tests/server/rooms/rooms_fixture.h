#pragma once
// A real room server on an ephemeral 127.0.0.1 port and real clients over ENet, pumped from the
// test's thread the way the game pumps them once per frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/client.h"
#include "net/enet_transport.h"
#include "server/rooms/room_server.h"

namespace pc::rooms::test {

using namespace pc::net;

inline double clockSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline std::string argsText(const Args& args) {
  std::string s;
  for (const Arg& a : args) {
    if (!s.empty()) s += ",";
    if (auto* i = std::get_if<int32_t>(&a)) s += std::to_string(*i);
    else if (auto* f = std::get_if<float>(&a)) s += std::to_string(*f);
    else s += "'" + std::get<std::string>(a) + "'";
  }
  return s;
}

// A client with every callback recorded as one line, in arrival order.
struct TestClient {
  std::shared_ptr<Client> client = std::make_shared<Client>(makeEnetTransport());
  std::vector<std::string> events;
  std::vector<RpcCall> calls;
  std::vector<RoomListEntry> lastList;
  bool listArrived = false;
  DropReason dropReason = DropReason::None;

  TestClient() {
    auto& cb = client->callbacks;
    cb.connected = [this] { events.push_back("connected"); };
    cb.connectFailed = [this](const std::string& w) { events.push_back("connectFailed:" + w); };
    cb.disconnected = [this](DropReason r) {
      dropReason = r;
      events.push_back(std::string("disconnected:") + dropReasonName(r));
    };
    cb.joinedLobby = [this](const std::string& l) { events.push_back("lobby:" + l); };
    cb.roomList = [this](const std::vector<RoomListEntry>& l) {
      lastList = l;
      listArrived = true;
      events.push_back("roomList:" + std::to_string(l.size()));
    };
    cb.roomListFailed = [this](const std::string& w) { events.push_back("roomListFailed:" + w); };
    cb.joinedRoom = [this] { events.push_back("joined:" + client->room().name); };
    cb.createRoomFailed = [this](JoinError e, const std::string& n) {
      events.push_back(std::string("createFailed:") + joinErrorName(e) + ":" + n);
    };
    cb.joinRoomFailed = [this](JoinError e, const std::string& n) {
      events.push_back(std::string("joinFailed:") + joinErrorName(e) + ":" + n);
    };
    cb.leftRoom = [this] { events.push_back("left"); };
    cb.playerEntered = [this](const Player& p) { events.push_back("entered:" + std::to_string(p.actorNumber)); };
    cb.playerLeft = [this](const Player& p) { events.push_back("playerLeft:" + std::to_string(p.actorNumber)); };
    cb.masterClientSwitched = [this](const Player& p) { events.push_back("master:" + std::to_string(p.actorNumber)); };
    cb.rpc = [this](const RpcCall& c) {
      calls.push_back(c);
      events.push_back("rpc:" + std::to_string(c.sender) + ":" + c.method + "(" + argsText(c.args) + ")");
    };
    cb.objectCreated = [this](const NetObject& o) {
      events.push_back("object:" + std::to_string(o.viewId) + ":" + o.templateName + ":" + std::to_string(o.ownerActor));
    };
    cb.objectRemoved = [this](int32_t v) { events.push_back("objectRemoved:" + std::to_string(v)); };
  }
  bool has(const std::string& e) const {
    for (auto& x : events)
      if (x == e) return true;
    return false;
  }
  // The recorded calls' methods, in order.
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.method);
    return out;
  }
};

class RoomsTest : public ::testing::Test {
 protected:
  // Tests that need other limits change these before startServer().
  ServerConfig config;

  void SetUp() override {
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.statsIntervalSeconds = 0;
    config.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      logs_.push_back(line);
    };
  }
  void TearDown() override {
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

  // A connected client with the nick name `nick`, in lobby "myLobby".
  TestClient& connect(const std::string& nick) {
    if (!server_) startServer();
    clients_.push_back(std::make_unique<TestClient>());
    TestClient& c = *clients_.back();
    c.client->connect("127.0.0.1", port_, nick);
    pumpUntil([&] { return c.has("connected"); });
    c.client->joinLobby("myLobby", LobbyType::SqlFilter);
    pumpUntil([&] { return c.has("lobby:myLobby"); });
    return c;
  }

  // Services every client until `done` holds. The bound only keeps a broken test from hanging.
  void pumpUntil(const std::function<bool()>& done, double boundSeconds = 20) {
    double until = clockSeconds() + boundSeconds;
    while (!done()) {
      ASSERT_LT(clockSeconds(), until) << "the awaited event never came";
      pumpOnce();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  void pumpOnce() {
    for (auto& c : clients_) c->client->service(clockSeconds());
  }
  // Services every client for a while, so that anything in flight would have arrived.
  void settle(double seconds = 0.15) {
    double until = clockSeconds() + seconds;
    while (clockSeconds() < until) {
      pumpOnce();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  void createRoom(TestClient& c, const std::string& name, uint8_t maxPlayers = 2) {
    RoomOptions o;
    o.name = name;
    o.maxPlayers = maxPlayers;
    o.customProperties = {{"C0", std::string("betNumber0")}};
    o.lobbyProperties = {"C0"};
    c.client->createRoom(o);
    pumpUntil([&] { return c.has("joined:" + name); });
  }
  void join(TestClient& c, const std::string& name) {
    c.client->joinRoom(name);
    pumpUntil([&] { return c.has("joined:" + name); });
  }
  std::vector<RoomListEntry> roomList(TestClient& c, const std::string& filter) {
    c.listArrived = false;
    c.client->getRoomList("myLobby", filter);
    pumpUntil([&] { return c.listArrived; });
    return c.lastList;
  }

  bool logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(logMutex_);
    for (auto& l : logs_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<RoomServer> server_;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<TestClient>> clients_;
  std::mutex logMutex_;
  std::vector<std::string> logs_;
};

}  // namespace pc::rooms::test
