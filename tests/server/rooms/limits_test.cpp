// The limits that keep a hostile client from taking the service down, each exact on the fake
// clock: the Hello deadline, connections per address, each sender's share of a room's buffer,
// and the cost of room lists.
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

using net::sim::RawPeer;

class LimitsTest : public RoomsTest {
 protected:
  // Moves the fake clock on by `seconds`, servicing everyone.
  void wait(double seconds) {
    net().runUntil([] { return false; }, seconds);
  }
  template <class T>
  size_t count(const RawPeer& p) {
    size_t n = 0;
    for (auto& m : p.received) n += std::holds_alternative<T>(m);
    return n;
  }
};

TEST_F(LimitsTest, AConnectionThatNeverSaysHelloIsDroppedAtTheDeadline) {
  options.limits.helloTimeoutSeconds = 3;
  RawPeer& silent = net().addRawPeer();
  RawPeer& late = net().addRawPeer();
  ASSERT_TRUE(silent.connected && late.connected);
  double connectedAt = net().now();
  wait(2.9);
  EXPECT_FALSE(silent.disconnected);
  late.send({Hello{kProtocolVersion, "Late"}});  // in time: it stays
  pumpUntil([&] { return silent.disconnected; }, 1);
  EXPECT_LE(net().now() - connectedAt, 3.2);
  EXPECT_EQ(DropReason(silent.code), DropReason::Protocol);
  EXPECT_TRUE(logged("no hello within 3 s"));
  wait(5);
  EXPECT_FALSE(late.disconnected);
  EXPECT_TRUE(late.got<Welcome>());
  EXPECT_EQ(net().server().rooms().peerCount(), 1u);
}

// The service alone, fed connections from made-up addresses.
struct RecordingOutbox : Outbox {
  void send(PeerId, uint8_t, const uint8_t*, size_t) override {}
  void drop(PeerId peer, DropReason why) override { dropped.emplace_back(peer, why); }
  std::vector<std::pair<PeerId, DropReason>> dropped;
};

TEST(RoomServiceAddressTest, ConnectionsFromOneAddressAreCapped) {
  ServiceLimits limits;
  limits.maxPeersPerAddress = 2;
  RecordingOutbox out;
  RoomService service(limits, out, nullptr);
  service.connected(1, 0, "10.0.0.1");
  service.connected(2, 0, "10.0.0.1");
  service.connected(3, 0, "10.0.0.1");  // one too many
  service.connected(4, 0, "10.0.0.2");
  service.connected(5, 0, "");  // an address the listener does not know is not counted
  ASSERT_EQ(out.dropped.size(), 1u);
  EXPECT_EQ(out.dropped[0], std::make_pair(PeerId(3), DropReason::Flood));
  EXPECT_EQ(service.peerCount(), 4u);
  service.disconnected(1);  // a slot of the address is free again
  service.connected(6, 0, "10.0.0.1");
  EXPECT_EQ(out.dropped.size(), 1u);
  // A connection dropped at the Hello deadline gives its slot back too.
  service.tick(limits.helloTimeoutSeconds + 1);
  EXPECT_EQ(service.peerCount(), 0u);
  service.connected(7, limits.helloTimeoutSeconds + 1, "10.0.0.1");
  service.connected(8, limits.helloTimeoutSeconds + 1, "10.0.0.1");
  EXPECT_EQ(out.dropped.size(), 5u);  // 3, then 2, 4, 5 and 6 at the deadline; none of 7 and 8
}

TEST_F(LimitsTest, EachSenderFillsOnlyItsShareAndTheMasterIsNeverDroppedForOthers) {
  options.limits.maxBufferedCallsPerRoom = 6;  // rooms of 3: 2 calls each
  TestClient& master = connect("Master");
  createRoom(master, "r", 3);
  ASSERT_TRUE(master.rpc(1, "seed", {int32_t(1)}, Target::AllBuffered));
  TestClient& b = connect("B");
  join(b, "r");
  ASSERT_TRUE(b.rpc(1, "fromB", {int32_t(1)}, Target::AllBuffered));
  ASSERT_TRUE(b.rpc(1, "fromB", {int32_t(2)}, Target::AllBuffered));
  pumpUntil([&] { return master.callsTo("fromB").size() == 2; });
  ASSERT_TRUE(b.leaveRoom());
  // What a leaver stored makes room, oldest first, for those still in the room.
  TestClient& c = connect("C");
  join(c, "r");
  TestClient& d = connect("D");
  join(d, "r");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(c.rpc(1, "fromC", {int32_t(i)}, Target::AllBuffered));
    ASSERT_TRUE(d.rpc(1, "fromD", {int32_t(i)}, Target::AllBuffered));
  }
  ASSERT_TRUE(master.rpc(1, "seed", {int32_t(2)}, Target::AllBuffered));
  pumpUntil([&] { return c.callsTo("seed").size() == 2 && master.callsTo("fromD").size() == 2; });
  EXPECT_TRUE(master.client().isConnected());
  // Beyond its own share a sender is refused, and only it.
  std::string cLeft = "playerLeft:" + std::to_string(c.actor());
  ASSERT_TRUE(c.rpc(1, "fromC", {int32_t(9)}, Target::AllBuffered));
  pumpUntil([&] { return c.dropReason != DropReason::None && master.has(cLeft); });
  EXPECT_EQ(c.dropReason, DropReason::BufferFull);
  EXPECT_EQ(master.callsTo("fromC").size(), 2u);
  EXPECT_TRUE(master.client().isConnected());
  EXPECT_EQ(master.client().state(), ClientState::InRoom);
  // A later joiner gets everything kept: both of the master's calls, C's and D's, none of B's.
  TestClient& e = connect("E");
  join(e, "r");
  pumpUntil([&] { return e.callsTo("fromD").size() == 2; });
  EXPECT_EQ(e.callsTo("seed").size(), 2u);
  EXPECT_EQ(e.callsTo("fromC").size(), 2u);
  EXPECT_EQ(e.callsTo("fromB").size(), 0u);
}

TEST_F(LimitsTest, RoomListsArePacedPerPeer) {
  options.limits.listsPerSecond = 4;
  options.limits.listBurst = 8;
  net().addPeer("Host");
  RawPeer& p = net().addRawPeer();
  p.send({Hello{kProtocolVersion, "Lister"}, JoinLobby{"myLobby", LobbyType::SqlFilter}});
  pumpUntil([&] { return p.got<LobbyJoined>(); });
  p.send(std::vector<Message>(20, Message(GetRoomList{"", "C0 = 'x'"})));
  pumpUntil([&] { return count<RoomList>(p) + count<RoomListFailed>(p) == 20; });
  EXPECT_EQ(count<RoomList>(p), 8u);  // the burst; the rest is refused, the peer kept
  EXPECT_FALSE(p.disconnected);
  p.received.clear();
  wait(1);  // four more by now
  p.send(std::vector<Message>(6, Message(GetRoomList{"", ""})));
  pumpUntil([&] { return count<RoomList>(p) + count<RoomListFailed>(p) == 6; });
  EXPECT_EQ(count<RoomList>(p), 4u);
  auto* failed = std::get_if<RoomListFailed>(&p.received.back());
  ASSERT_NE(failed, nullptr);
  EXPECT_NE(failed->reason.find("too many room lists"), std::string::npos);
}

TEST_F(LimitsTest, ListsScanAndReturnAtMostTheirLimits) {
  struct Case {
    size_t scanned, listed;
    std::string filter;
    size_t expected;
  };
  // Rooms r0..r5 with n = 0..5; the filter matches the odd ones.
  for (const Case& k : std::vector<Case>{{100, 200, "", 6},
                                         {4, 200, "", 4},
                                         {100, 3, "", 3},
                                         {4, 200, "n = 1 OR n = 3 OR n = 5", 2},
                                         {100, 2, "n > 0", 2}}) {
    SCOPED_TRACE(std::to_string(k.scanned) + "/" + std::to_string(k.listed) + " " + k.filter);
    options.limits.maxRoomsScanned = k.scanned;
    options.limits.maxRoomsListed = k.listed;
    net_.reset();
    std::vector<TestClient*> hosts;
    for (int i = 0; i < 6; ++i) {
      TestClient& h = connect("H" + std::to_string(i));
      RoomOptions o;
      o.name = "r" + std::to_string(i);
      o.maxPlayers = 2;
      o.customProperties = {{"n", int32_t(i)}};
      o.lobbyProperties = {"n"};
      ASSERT_TRUE(h.createRoom(o));
    }
    TestClient& lister = connect("Lister");
    EXPECT_EQ(roomList(lister, k.filter).size(), k.expected);
  }
}

}  // namespace
}  // namespace pc::rooms::test
