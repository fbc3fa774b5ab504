// Remote calls, buffered replay, sender order, master hand-over and player-left notices.
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

// Checks which clients a remote call reaches, in what order and under which sender number, and how
// the player list and the master change when someone goes. Each test acts through a client, lets
// pumpUntil or settle carry the messages, then compares what the clients recorded in calls and
// events. Actor numbers follow the order of joining, so the room's creator is actor 1 and its
// first master, and the expected strings and sender numbers rest on that order.
constexpr int32_t kLobbyView = 1;
constexpr int32_t kLoaderView = 2;

class CallsTest : public RoomsTest {
 protected:
  // Returns only once A has heard of B, so a test's first call finds both members in place.
  void twoInRoom() {
    a = &connect("A");
    b = &connect("B");
    // Three places, because some tests bring a third client into this room.
    createRoom(*a, "4711_C0_Online", 3);
    join(*b, "4711_C0_Online");
    pumpUntil([&] { return a->has("entered:2"); });
  }
  TestClient* a = nullptr;
  TestClient* b = nullptr;
};

TEST_F(CallsTest, CallToAllRunsOnTheSenderAtOnceAndReachesTheOthersStampedWithTheSender) {
  twoInRoom();
  ASSERT_TRUE(b->client().rpc(kLobbyView, "playAnimation", {int32_t(1), 2.5f, std::string("Walk")}, Target::All));
  // Before any service(): the sender's own handler has run.
  ASSERT_EQ(b->calls.size(), 1u);
  EXPECT_EQ(b->calls[0].sender, 2);
  pumpUntil([&] { return a->calls.size() == 1; });
  const RpcCall& got = a->calls[0];
  EXPECT_EQ(got.sender, 2);
  EXPECT_EQ(got.viewId, kLobbyView);
  EXPECT_EQ(got.method, "playAnimation");
  EXPECT_EQ(got.args, (Args{int32_t(1), 2.5f, std::string("Walk")}));
}

TEST_F(CallsTest, OneSendersCallsArriveInSendingOrder) {
  twoInRoom();
  for (int32_t i = 0; i < 300; ++i) {
    b->client().rpc(kLobbyView, "updatePlayerDistance", {int32_t(1), float(i)}, Target::All);
    // Pumps after call 0, then after every seventh, so calls 1 to 7 travel together, then 8 to 14,
    // and order must hold within a packet and between packets.
    if (i % 7 == 0) pumpOnce();  // spread over several packets
  }
  pumpUntil([&] { return a->calls.size() == 300; });
  // The second argument carries the sending index; whole numbers this small are exact in a float,
  // so plain equality works.
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(std::get<float>(a->calls[size_t(i)].args[1]), float(i));
}

TEST_F(CallsTest, LateJoinerGetsBufferedCallsInOrderButNoChangeScene) {
  twoInRoom();
  a->client().rpc(kLobbyView, "sendSeedAndBotsToAllPlayer", {int32_t(417), int32_t(94)}, Target::AllBuffered);
  a->client().rpc(kLobbyView, "updateLobbyOnlineModeUI", {}, Target::AllBuffered);
  b->client().rpc(kLobbyView, "updateLobbyOnlineModeUI", {}, Target::AllBuffered);
  a->client().rpc(kLoaderView, "changeScene", {std::string("GamePlayMultiplayer"), int32_t(96)}, Target::All);
  // Four calls each, the sender's own included: once both have them, the server has handled
  // everything sent before Late joins.
  pumpUntil([&] { return b->calls.size() == 4 && a->calls.size() == 4; });

  TestClient& c = connect("Late");
  join(c, "4711_C0_Online");
  // Waiting for three calls would stop too early to notice a changeScene arriving after them.
  settle();
  EXPECT_EQ(c.methods(), (std::vector<std::string>{"sendSeedAndBotsToAllPlayer", "updateLobbyOnlineModeUI",
                                                   "updateLobbyOnlineModeUI"}));
  EXPECT_EQ(c.calls[0].sender, 1);
  EXPECT_EQ(c.calls[0].args, (Args{int32_t(417), int32_t(94)}));
  // Both UI calls look alike, so only the sender shows that B's came last and kept its number in
  // the replay.
  EXPECT_EQ(c.calls[2].sender, 2);
  // The replay comes before anything the joiner hears live.
  b->client().rpc(kLobbyView, "live", {}, Target::All);
  pumpUntil([&] { return c.calls.size() == 4; });
  EXPECT_EQ(c.calls[3].method, "live");
}

TEST_F(CallsTest, OthersAndMasterTargetsSkipTheRightClients) {
  twoInRoom();
  TestClient& c = connect("C");
  join(c, "4711_C0_Online");
  b->client().rpc(kLobbyView, "toOthers", {}, Target::Others);
  b->client().rpc(kLobbyView, "toMaster", {}, Target::MasterClient);
  pumpUntil([&] { return a->calls.size() == 2 && c.calls.size() == 1; });
  settle();
  // A created the room and is its master, so it is hit by both targets, while C gets only the
  // first.
  EXPECT_EQ(a->methods(), (std::vector<std::string>{"toOthers", "toMaster"}));
  EXPECT_EQ(c.methods(), std::vector<std::string>{"toOthers"});
  EXPECT_TRUE(b->calls.empty());
}

TEST_F(CallsTest, MasterLeavingHandsOverToTheLowestActorAndTellsEveryone) {
  twoInRoom();
  TestClient& c = connect("C");
  join(c, "4711_C0_Online");
  pumpUntil([&] { return a->has("entered:3") && b->has("entered:3"); });
  a->client().leaveRoom();
  pumpUntil([&] { return b->has("master:2") && c.has("master:2"); });
  for (TestClient* t : {b, &c}) {
    EXPECT_TRUE(t->has("playerLeft:1"));
    ASSERT_EQ(t->client().players().size(), 2u);
    EXPECT_EQ(t->client().masterActor(), 2);
    EXPECT_TRUE(t->client().players()[0].isMaster);
  }
  EXPECT_TRUE(b->client().isMasterClient());
  // A player who is not the master leaving changes no master.
  c.client().leaveRoom();
  pumpUntil([&] { return b->has("playerLeft:3"); });
  settle();
  EXPECT_EQ(b->client().masterActor(), 2);
  int switches = 0;
  // rfind from position 0 is a prefix test, and its result adds 0 or 1.
  for (auto& e : b->events) switches += e.rfind("master:", 0) == 0;
  // The count covers the whole test: one switch when A left, none when C did.
  EXPECT_EQ(switches, 1);
}

TEST_F(CallsTest, ADisconnectCountsAsLeaving) {
  twoInRoom();
  b->client().disconnect();
  pumpUntil([&] { return a->has("playerLeft:2"); });
  EXPECT_EQ(a->client().players().size(), 1u);
}

TEST_F(CallsTest, RefusesToSendOutsideARoomOrBeyondTheLimits) {
  TestClient& a0 = connect("A");
  EXPECT_FALSE(a0.client().rpc(kLobbyView, "x", {}, Target::All));
  createRoom(a0, "r");
  // Parentheses make kMaxArgs + 1 copies of zero; braces would make a list of two values.
  EXPECT_FALSE(a0.client().rpc(kLobbyView, "x", Args(kMaxArgs + 1, int32_t(0)), Target::All));
  EXPECT_FALSE(a0.client().rpc(kLobbyView, "x", {std::string(kMaxStringArgBytes + 1, 'a')}, Target::All));
  // Target::All runs on the sender at once when accepted, so an empty list shows that a refused
  // call does not run locally either.
  EXPECT_TRUE(a0.calls.empty());
}

}  // namespace
}  // namespace pc::rooms::test
