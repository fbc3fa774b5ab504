// Browsers' WebSocket peers beside ENet peers in one service, end to end on 127.0.0.1: the
// same rooms, calls, objects and placement stream, drop reasons in the close code, and what
// the listener refuses.
#include "server/rooms/room_settings.h"
#include "tests/server/rooms/enet_fixture.h"
#include "tests/server/rooms/websocket_client_transport.h"

namespace pc::rooms::test {
namespace {

class WebSocketTest : public EnetRoomsTest {
 protected:
  void SetUp() override {
    EnetRoomsTest::SetUp();
    config.webSocketPort = 0;
  }
  net::sim::ScriptedPeer& newWsClient(const std::string& nick, WebSocketClientTransport** raw = nullptr) {
    if (!server_) startServer();
    auto t = std::make_unique<WebSocketClientTransport>();
    if (raw) *raw = t.get();
    clients_.push_back(std::make_unique<net::sim::ScriptedPeer>(std::move(t), nick, &pump_));
    pump_.peers.push_back(clients_.back().get());
    return *clients_.back();
  }
  net::sim::ScriptedPeer& connectWs(const std::string& nick, WebSocketClientTransport** raw = nullptr) {
    net::sim::ScriptedPeer& c = newWsClient(nick, raw);
    EXPECT_TRUE(c.connectAndWait("127.0.0.1", server_->webSocketPort(), 20)) << nick;
    EXPECT_TRUE(c.joinLobby("myLobby")) << nick;
    return c;
  }
};

TEST_F(WebSocketTest, BrowserAndDesktopPlayersShareARoomCallsAndPlacement) {
  auto& web = connectWs("Browser");
  auto& desk = connect("Desktop");
  ASSERT_NE(server_->webSocketPort(), 0);
  RoomOptions o;
  o.name = "4711_C0_Private";
  o.maxPlayers = 2;
  o.customProperties = {{"C0", std::string("betNumber0")}};
  o.lobbyProperties = {"C0"};
  ASSERT_TRUE(web.createRoom(o));
  ASSERT_EQ(desk.roomList("myLobby", "C0 = 'betNumber0'").size(), 1u);
  ASSERT_TRUE(desk.joinRoom("4711_C0_Private"));
  pumpUntil([&] { return web.has("entered:2"); });
  EXPECT_TRUE(web.client().isMasterClient());
  ASSERT_EQ(desk.client().players().size(), 2u);
  EXPECT_EQ(desk.client().players()[0].nickName, "Browser");

  // Calls both ways, each stamped with its real sender.
  ASSERT_TRUE(web.rpc(1, "sendSeedAndBotsToAllPlayer", {int32_t(417), int32_t(2)}, Target::AllBuffered));
  ASSERT_TRUE(desk.rpc(1, "sendSelectdPlayerToAll", {int32_t(3), std::string("Desk")}, Target::Others));
  pumpUntil([&] {
    return desk.has("rpc:1:sendSeedAndBotsToAllPlayer(417,2)") && web.has("rpc:2:sendSelectdPlayerToAll(3,'Desk')");
  });

  // A browser's chicken and its placement (the placement channel) reach the desktop.
  int32_t view = web.client().instantiate("Chicken3", {-6, 0.5f, 0}, {});
  pumpUntil([&] { return desk.client().object(view) != nullptr; });
  web.client().setPlacement(view, {-6, 0.5f, -9}, {});
  pumpUntil([&] { return desk.client().object(view)->pose.position.z == -9.f; });
  EXPECT_EQ(desk.client().object(view)->ownerActor, 1);

  // The browser leaves: its chicken goes and the desktop player becomes the master.
  ASSERT_TRUE(web.leaveRoom());
  pumpUntil([&] { return desk.has("objectRemoved:" + std::to_string(view)) && desk.has("master:2"); });
}

TEST_F(WebSocketTest, DropsReachTheBrowserWithTheirReason) {
  struct Case {
    const char* what;
    bool binary;
    std::vector<uint8_t> message;
    DropReason reason;
    const char* logLine;
  } cases[] = {
      {"a text message", false, {'h', 'i'}, DropReason::Malformed, "not a packet"},
      {"an empty message", true, {}, DropReason::Malformed, "not a packet"},
      {"a channel that does not exist", true, {7, 1, 0, 9}, DropReason::Malformed, "not a packet"},
      // An Rpc (kind 8) outside a room, framed as a client frames it: the service's own refusal.
      {"a call outside a room",
       true,
       {0, 13, 0, 8, 1, 0, 0, 0, 4, 0, 'p', 'i', 'n', 'g', 0, 0},
       DropReason::NotInRoom,
       "dropping peer"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebSocketClientTransport* raw = nullptr;
    auto& web = connectWs("Web" + std::to_string(n++), &raw);
    raw->sendRaw(c.message, c.binary);
    pumpUntil([&] { return web.dropReason != DropReason::None; });
    EXPECT_EQ(web.dropReason, c.reason);
    EXPECT_TRUE(logged(c.logLine));
  }
  pumpUntil([&] { return server_->stats().peers == 0; });
}

TEST_F(WebSocketTest, PeersBeyondTheLimitAreRefusedAndShutdownTellsTheBrowser) {
  config.maxPeers = 2;
  auto& desk = connect("Desktop");
  auto& web = connectWs("Browser");
  auto& third = newWsClient("Third");
  third.client().setConnectTimeout(5);
  third.connect("127.0.0.1", server_->webSocketPort());
  pumpUntil([&] {
    return !third.eventsStartingWith("disconnected").empty() || !third.eventsStartingWith("connectFailed").empty();
  });
  EXPECT_FALSE(third.has("connected"));
  EXPECT_EQ(server_->stats().peers, 2u);

  server_->stop();
  pumpUntil([&] { return web.dropReason == DropReason::Shutdown && desk.dropReason == DropReason::Shutdown; });
}

// Browsers count against the same per-address cap as desktop players, and a silent browser
// is dropped at the same Hello deadline; a desktop player from that address is served throughout.
TEST_F(WebSocketTest, BrowsersShareTheAddressCapAndTheHelloDeadline) {
  config.limits.maxPeersPerAddress = 4;
  config.limits.helloTimeoutSeconds = 1;
  auto& desk = connect("Desktop");  // one of the address's four
  struct Silent {
    WebSocketClientTransport t;
    bool connected = false, disconnected = false;
    uint32_t code = 0;
    void poll() {
      std::vector<TransportEvent> ev;
      t.poll(ev);
      for (auto& e : ev) {
        if (e.kind == TransportEvent::Connected) connected = true;
        if (e.kind == TransportEvent::Disconnected || e.kind == TransportEvent::ConnectFailed)
          disconnected = true, code = e.code;
      }
    }
  };
  std::vector<std::unique_ptr<Silent>> silent;
  for (int i = 0; i < 6; ++i) {
    silent.push_back(std::make_unique<Silent>());
    std::string err;
    ASSERT_TRUE(silent.back()->t.connect("127.0.0.1", server_->webSocketPort(), err)) << err;
  }
  auto count = [&](DropReason why) {
    int n = 0;
    for (auto& s : silent) n += s->disconnected && s->code == uint32_t(why);
    return n;
  };
  size_t most = 0;
  // Three fit beside the desktop player; the other three are refused at once.
  pumpUntil([&] {
    for (auto& s : silent) s->poll();
    most = std::max(most, server_->stats().peers);
    return count(DropReason::Flood) == 3;
  });
  EXPECT_TRUE(logged("connections from one address"));
  RoomOptions o;
  o.name = "stillServed";
  ASSERT_TRUE(desk.createRoom(o));
  // The three that never said Hello go at the deadline.
  pumpUntil([&] {
    for (auto& s : silent) s->poll();
    most = std::max(most, server_->stats().peers);
    return count(DropReason::Protocol) == 3;
  });
  EXPECT_LE(most, config.limits.maxPeersPerAddress);
  EXPECT_TRUE(logged("no hello within 1 s"));
  for (auto& s : silent) EXPECT_TRUE(s->connected && s->disconnected);
  // Their slots are free again: a browser player connects and meets the desktop player.
  auto& web = connectWs("Browser");
  ASSERT_TRUE(web.joinRoom("stillServed"));
  pumpUntil([&] { return desk.has("entered:2"); });
}

TEST(WebSocketFlags, PortFlagTurnsTheListenerOn) {
  struct Case {
    std::vector<const char*> args;
    std::optional<uint16_t> port;
    bool ok;
  } cases[] = {
      {{"plumecross-rooms", "--port", "5055"}, std::nullopt, true},
      {{"plumecross-rooms", "--websocket-port", "5056"}, 5056, true},
      {{"plumecross-rooms", "--websocket-port", "0"}, 0, true},
      {{"plumecross-rooms", "--websocket-port", "70000"}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ServerConfig config;
    RoomsCommandLine command;
    std::string err = parseServerFlags(int(c.args.size()), c.args.data(), config, command);
    EXPECT_EQ(err.empty(), c.ok) << err;
    if (c.ok) { EXPECT_EQ(config.webSocketPort, c.port); }
  }
}

}  // namespace
}  // namespace pc::rooms::test
