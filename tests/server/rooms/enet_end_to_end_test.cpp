// A few paths end to end over real ENet sockets on 127.0.0.1: what the simulated network
// stands in for everywhere else (the ENet transports, RoomServer's loop and its outbox).
#include "server/rooms/embedded.h"
#include "tests/server/rooms/enet_fixture.h"

namespace pc::rooms::test {
namespace {

// Runs rooms over real sockets: two clients share calls and an object, a flooding peer is dropped
// with its reason, a stopped server leaves a client to time out, and a port in use is either
// reported or shared. The fixture's connect starts the server on first use, so config has to be
// changed before that.
TEST_F(EnetRoomsTest, TwoClientsShareARoomTheirCallsAndAnObjectsPlacement) {
  auto& a = connect("Alice");
  auto& b = connect("Bob");
  RoomOptions o;
  o.name = "4711_C0_Private";
  o.maxPlayers = 2;
  ASSERT_TRUE(a.createRoom(o));
  ASSERT_TRUE(b.joinRoom("4711_C0_Private"));
  pumpUntil([&] { return a.has("entered:2"); });
  ASSERT_TRUE(b.rpc(1, "sendSelectdPlayerToAll", {int32_t(3), std::string("Bob")}, Target::AllBuffered));
  pumpUntil([&] { return a.has("rpc:2:sendSelectdPlayerToAll(3,'Bob')"); });
  int32_t view = a.client().instantiate("Chicken3", {0, 0, 0}, {});
  pumpUntil([&] { return b.client().object(view) != nullptr; });
  a.client().setPlacement(view, {0, 0, -7.5f}, {});
  // The pointer is used unchecked because the wait above has seen the object; -7.5 is exact in a
  // float, so equality can be met.
  pumpUntil([&] { return b.client().object(view)->pose.position.z == -7.5f; });
  ASSERT_TRUE(a.leaveRoom());
  // A's object goes when A leaves, and B, the one member left, becomes master.
  pumpUntil([&] { return b.has("objectRemoved:1001") && b.has("master:2"); });
}

TEST_F(EnetRoomsTest, ADroppedPeerHearsItsReasonThroughTheDisconnect) {
  config.limits.messageBurst = 50;
  auto& a = connect("A");
  RoomOptions o;
  o.name = "r";
  ASSERT_TRUE(a.createRoom(o));
  // 30 calls more than the burst allows; they count against A although nobody else is in the room
  // to receive them.
  for (int i = 0; i < 80; ++i) a.rpc(1, "spam", {}, Target::Others);
  pumpUntil([&] { return a.dropReason != DropReason::None; });
  EXPECT_EQ(a.dropReason, DropReason::Flood);
  EXPECT_EQ(a.client().state(), ClientState::Dropped);
  EXPECT_TRUE(logged("dropping peer 1 (A): message flood"));
}

TEST_F(EnetRoomsTest, ConnectingToAPortWithNoServerFails) {
  startServer();
  // A port that was bound a moment ago and is released by stop(), so no server answers there.
  uint16_t deadPort = port_;
  server_->stop();
  auto& c = newClient("Lonely");
  // Well below pumpUntil's 20 seconds, so the client's own timeout ends the wait.
  c.client().setConnectTimeout(0.5);
  c.connect("127.0.0.1", deadPort);
  pumpUntil([&] { return !c.events.empty(); });
  EXPECT_EQ(c.events[0], "connectFailed:timed out connecting");
  EXPECT_EQ(c.client().state(), ClientState::ConnectTimedOut);
}

TEST_F(EnetRoomsTest, ASecondServerOnATakenPortFailsToStartWithAClearError) {
  startServer();
  ServerConfig again = config;
  // config still holds port 0, which would give the second server a free port of its own and let
  // it start.
  again.port = port_;
  RoomServer second(again);
  std::string err;
  EXPECT_FALSE(second.start(&err).has_value());
  EXPECT_EQ(err, "cannot bind 127.0.0.1:" + std::to_string(port_));
  // The first one keeps serving.
  auto& a = connect("A");
  RoomOptions o;
  o.name = "still-here";
  EXPECT_TRUE(a.createRoom(o));
}

TEST_F(EnetRoomsTest, SecondEmbeddedInstanceOnTheSamePortJoinsTheFirstOnesServer) {
  // Declared before both instances, so it is destroyed after them and the pointer in quiet stays
  // valid for their lifetime.
  Log silent;
  silent.setLevel(LogLevel::Off);
  ServerConfig quiet;
  quiet.log = &silent;
  EmbeddedRooms first = startEmbeddedRooms(0, quiet);
  ASSERT_TRUE(first.ownServer());
  EmbeddedRooms second = startEmbeddedRooms(first.port, quiet);
  EXPECT_FALSE(second.ownServer());
  EXPECT_EQ(second.port, first.port);
  auto& c = newClient("Local");
  // A completed connection shows that a server really answers on the shared port.
  EXPECT_TRUE(c.connectAndWait("127.0.0.1", second.port, 20));
}

}  // namespace
}  // namespace pc::rooms::test
