// The rules over bad links: loss, duplicates, reordering and jitter on the simulated network,
// a cut link, a full server, and the same run from the same seed.
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

// Puts the room rules under lossy, late, repeated and reordered traffic, then under a cut link and
// a full server, and at last compares whole runs by their seed. The fixture tests set options
// before the first client connects, so joining already runs under them, and twoInRoom then gives
// them A as master and B as actor 2. The seeded run builds its own network instead and returns a
// trace to compare.
net::sim::ChannelFaults badLink() {
  net::sim::ChannelFaults f;
  f.latency = 0.03;
  f.jitter = 0.02;
  f.loss = 0.2;
  f.duplicate = 0.1;
  f.reorder = 0.1;
  return f;
}

class FaultsTest : public RoomsTest {
 protected:
  void twoInRoom() {
    a = &connect("A");
    b = &connect("B");
    createRoom(*a, "4711_C0_Online", 2);
    join(*b, "4711_C0_Online");
    pumpUntil([&] { return a->has("entered:2"); });
  }
  TestClient* a = nullptr;
  TestClient* b = nullptr;
};

TEST_F(FaultsTest, CallsArriveOnceAndInOrderOverALossyDuplicatingReorderingLink) {
  options.faults = net::sim::LinkFaults::uniform(badLink());
  twoInRoom();
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(b->rpc(1, "updatePlayerDistance", {int32_t(1), float(i)}, Target::Others));
    if (i % 5 == 0) pumpOnce();
  }
  // At least 300, not exactly: a repeated call could carry the count past 300 within one step, and
  // an equality would then never hold. The settle below gives late copies time to show up before
  // the exact check.
  pumpUntil([&] { return a->calls.size() >= 300; });
  settle(2);
  ASSERT_EQ(a->calls.size(), 300u);
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(std::get<float>(a->calls[size_t(i)].args[1]), float(i)) << i;
  // The faults were really there.
  net::sim::LinkStats s = b->simTransport()->stats();
  EXPECT_GT(s.lost, 0u);
  EXPECT_GT(s.resent, 0u);
  EXPECT_GT(s.discarded, 0u);
}

TEST_F(FaultsTest, PlacementOverALossyLinkNeverGoesBackInTime) {
  options.faults = net::sim::LinkFaults::uniform(badLink());
  twoInRoom();
  int32_t view = a->client().instantiate("Chicken0", {0, 0, 0}, {});
  pumpUntil([&] { return b->client().object(view) != nullptr; });
  float last = 0;
  int moves = 0;
  for (int i = 1; i <= 240; ++i) {  // four seconds of walking, one step a frame
    a->client().setPlacement(view, {0, 0, -0.1f * float(i)}, {});
    pumpOnce();
    float z = b->client().object(view)->pose.position.z;
    // A walks towards negative z, so newer means smaller; equal is allowed for frames in which no
    // update arrived.
    ASSERT_LE(z, last) << "frame " << i;  // an older update never overwrites a newer one
    moves += z < last;
    last = z;
  }
  // 240 frames give about 40 updates, of which some 32 survive the loss, so 20 leaves a wide
  // margin.
  EXPECT_GT(moves, 20);  // about 10 updates a second, a fifth of them lost
  // The walk ends at -24; passing -20 takes an update from frame 201 or later.
  EXPECT_LT(last, -20.0f);
}

TEST_F(FaultsTest, ACutLinkLosesTheConnectionOnBothSides) {
  twoInRoom();
  b->simTransport()->setLinkDown(true);
  // Neither side is told of the cut, so each has to notice the silence by itself.
  pumpUntil([&] { return b->client().failed() && a->has("playerLeft:2"); }, 20);
  EXPECT_EQ(b->client().state(), ClientState::ConnectionLost);
  // No reason could reach B over the dead link, hence "none".
  EXPECT_EQ(b->events.back(), "disconnected:none");
  EXPECT_TRUE(a->client().isMasterClient());
  // Mended, it connects again and finds the room.
  b->simTransport()->setLinkDown(false);
  ASSERT_TRUE(b->connectAndWait(net().roomsHost(), net().roomsPort()));
  ASSERT_TRUE(b->joinLobby());
  // The room holds two, so this join works only because B's old place was given up.
  join(*b, "4711_C0_Online");
}

TEST_F(FaultsTest, AShortOutageOnlyDelaysTheReliableChannel) {
  twoInRoom();
  b->simTransport()->setLinkDown(true);
  b->rpc(1, "sentDuringTheOutage", {}, Target::Others);
  // Long enough to show that nothing gets through, yet short enough that neither side gives the
  // connection up.
  settle(1.5);
  EXPECT_TRUE(a->callsTo("sentDuringTheOutage").empty());
  b->simTransport()->setLinkDown(false);
  pumpUntil([&] { return !a->callsTo("sentDuringTheOutage").empty(); });
  // B never left the room, so the call came over the same connection and not after a rejoin.
  EXPECT_TRUE(b->client().inRoom());
}

TEST_F(FaultsTest, AFullServerRefusesTheConnection) {
  options.maxPeers = 1;
  connect("A");
  // Starts unconnected, because the refusal itself is what the test watches.
  TestClient& late = net().addPeer("B", PeerOptions::unconnected());
  late.connect(net().roomsHost(), net().roomsPort());
  pumpUntil([&] { return late.client().failed(); });
  EXPECT_EQ(late.client().state(), ClientState::ConnectFailed);
  EXPECT_EQ(late.events, std::vector<std::string>{"connectFailed:the server refused the connection"});
}

// Every peer's events with the step they arrived in, for one seeded run.
std::vector<std::string> seededRun(uint64_t seed) {
  SimNetworkOptions o;
  o.seed = seed;
  o.faults = net::sim::LinkFaults::uniform(badLink());
  SimNetwork net(o);
  auto& a = net.addPeer("A");
  auto& b = net.addPeer("B");
  RoomOptions room;
  room.name = "r";
  a.createRoom(room);
  b.joinRoom("r");
  int32_t view = a.client().instantiate("Chicken0", {}, {});
  std::vector<std::string> trace;
  // Index of the first event not yet traced for each peer; events from the setup above are
  // therefore all recorded under step 0.
  size_t seenA = 0, seenB = 0;
  for (int i = 0; i < 180; ++i) {
    a.client().setPlacement(view, {0, 0, -0.1f * float(i)}, {});
    if (i % 3 == 0) b.rpc(1, "updatePlayerDistance", {int32_t(1), float(i)}, Target::Others);
    if (i % 7 == 0) a.rpc(1, "increamentRoad", {int32_t(i)}, Target::AllBuffered);
    net.step();
    for (; seenA < a.events.size(); ++seenA) trace.push_back(std::to_string(i) + " A " + a.events[seenA]);
    for (; seenB < b.events.size(); ++seenB) trace.push_back(std::to_string(i) + " B " + b.events[seenB]);
    // B has no object until the instantiate arrives. After that z is noted at every step, changed
    // or not, so a shift in arrival time alters the trace too.
    if (const NetObject* obj = b.client().object(view))
      trace.push_back(std::to_string(i) + " z " + std::to_string(obj->pose.position.z));
  }
  return trace;
}

TEST(SimNetworkReplayTest, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
  std::vector<std::string> first = seededRun(7);
  EXPECT_EQ(seededRun(7), first);
  // Without this check, a network that ignored its seed would pass the comparison above.
  EXPECT_NE(seededRun(8), first);
}

}  // namespace
}  // namespace pc::rooms::test
