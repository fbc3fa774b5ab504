// Connection, rooms, room lists and their filters, joins and their failures.
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

// The list order is kept, so comparing the result with a vector checks the order of the rooms as
// well as which ones are there.
std::vector<std::string> names(const std::vector<RoomListEntry>& list) {
  std::vector<std::string> out;
  for (auto& r : list) out.push_back(r.name);
  return out;
}

TEST_F(RoomsTest, CreatorIsMasterAndJoinersGetIncreasingActorNumbers) {
  TestClient& a = connect("Alice");
  TestClient& b = connect("Bob");
  createRoom(a, "4711_C0_Online", 3);
  join(b, "4711_C0_Online");
  // join() checks Bob's side; Alice learns of him through a separate event, which carries his
  // actor number 2.
  pumpUntil([&] { return a.has("entered:2"); });

  EXPECT_EQ(a.client().localActor(), 1);
  EXPECT_EQ(b.client().localActor(), 2);
  EXPECT_TRUE(a.client().isMasterClient());
  EXPECT_FALSE(b.client().isMasterClient());
  ASSERT_EQ(b.client().players().size(), 2u);
  EXPECT_EQ(b.client().players()[0].nickName, "Alice");
  EXPECT_TRUE(b.client().players()[0].isMaster);
  EXPECT_EQ(b.client().players()[1].nickName, "Bob");
  EXPECT_TRUE(b.client().players()[1].isLocal);
  EXPECT_EQ(b.client().room().maxPlayers, 3);
  ASSERT_EQ(b.client().room().properties.size(), 1u);
  EXPECT_EQ(b.client().room().properties[0].value, PropValue(std::string("betNumber0")));
}

// Three rooms stand in one lobby: 1000 shows C0 = betNumber0, 2000 shows C0 = betNumber1 and size
// = 4, and 3000 shows no property at all. A fourth client asks for the list with one filter after
// another.
TEST_F(RoomsTest, RoomListKeepsOnlyRoomsWhoseLobbyPropertiesMatchTheFilter) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  TestClient& c = connect("C");
  TestClient& d = connect("D");
  createRoom(a, "1000_C0_Private");
  RoomOptions other;
  other.name = "2000_C1_Private";
  other.maxPlayers = 2;
  other.customProperties = {{"C0", std::string("betNumber1")}, {"size", 4}};
  other.lobbyProperties = {"C0", "size"};
  b.client().createRoom(other);
  // Each room exists before the next is asked for, so the creation order is fixed; it agrees with
  // the order in the expected lists.
  pumpUntil([&] { return b.has("joined:2000_C1_Private"); });
  RoomOptions hidden;  // its property is not lobby-visible, so no filter on it can match
  hidden.name = "3000_C0_Online";
  hidden.customProperties = {{"C0", std::string("betNumber0")}};
  c.client().createRoom(hidden);
  pumpUntil([&] { return c.has("joined:3000_C0_Online"); });

  // A comparison with a property that a room doesn't show is false. That keeps 3000 out of the <>
  // case but lets it into the NOT case, where the false result is turned round. In the OR case
  // 2000 fails since 4 > 4 is false, and 1000, which has no size, gets in through C0.
  struct Case {
    const char* filter;
    std::vector<std::string> rooms;
  } cases[] = {
      {"C0 = 'betNumber0'", {"1000_C0_Private"}},
      {"C0 = 'betNumber1' AND size >= 4", {"2000_C1_Private"}},
      {"C0 <> 'betNumber0'", {"2000_C1_Private"}},
      {"size > 4 OR C0 = 'betNumber0'", {"1000_C0_Private"}},
      {"NOT (C0 = 'betNumber0')", {"2000_C1_Private", "3000_C0_Online"}},
      {"", {"1000_C0_Private", "2000_C1_Private", "3000_C0_Online"}},
  };
  for (const Case& k : cases) EXPECT_EQ(names(roomList(d, k.filter)), k.rooms) << k.filter;
}

// The filter lacks its closing quote. The opening one is the sixth character, which is the
// position the message gives when counted from 1.
TEST_F(RoomsTest, BadFilterGetsAClearErrorAndNoList) {
  TestClient& a = connect("A");
  a.client().getRoomList("myLobby", "C0 = 'betNumber0");
  // back() has something to read here, because connect() has already seen two events. Matching the
  // prefix alone ends the wait on any list failure, and the exact text is compared afterwards.
  pumpUntil([&] { return a.events.back().rfind("roomListFailed:", 0) == 0; });
  EXPECT_EQ(a.events.back(), "roomListFailed:bad filter: unterminated string at position 6");
  EXPECT_FALSE(a.listArrived);
  // The connection stays usable.
  EXPECT_TRUE(roomList(a, "C0 = 'x'").empty());
}

TEST_F(RoomsTest, FullRoomRefusesAThirdPlayerAndLeavesTheList) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  TestClient& c = connect("C");
  createRoom(a, "4711_C0_Private", 2);
  join(b, "4711_C0_Private");
  EXPECT_TRUE(roomList(c, "C0 = 'betNumber0'").empty());
  // Calls the client directly, because the fixture's join() would fail the test on a refusal.
  c.client().joinRoom("4711_C0_Private");
  pumpUntil([&] { return c.has("joinFailed:full:4711_C0_Private"); });
  EXPECT_EQ(c.client().state(), ClientState::Connected);
  EXPECT_EQ(a.client().players().size(), 2u);
}

TEST_F(RoomsTest, RoomThatFillsUpAfterTheListArrivedFailsTheJoinAndCreatesNothing) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  TestClient& c = connect("C");
  createRoom(a, "4711_C0_Online", 2);
  auto list = roomList(c, "C0 = 'betNumber0'");
  ASSERT_EQ(names(list), std::vector<std::string>{"4711_C0_Online"});
  join(b, "4711_C0_Online");  // fills it meanwhile
  c.client().joinRoom(list[0].name);
  pumpUntil([&] { return c.has("joinFailed:full:4711_C0_Online"); });
  // Gives a room created by mistake time to show up on the server before the count is taken.
  settle();
  EXPECT_FALSE(c.client().inRoom());
  EXPECT_EQ(net().server().rooms().roomCount(), 1u);
}

// Events read joinFailed:reason:room, so in joinFailed:closed:closed the first "closed" is the
// reason and the second the room's name.
TEST_F(RoomsTest, JoinFailuresNameTheirReason) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  RoomOptions closed;
  closed.name = "closed";
  closed.isOpen = false;
  // The creator enters its own room even though it starts closed; isOpen refuses those who come
  // later.
  a.client().createRoom(closed);
  pumpUntil([&] { return a.has("joined:closed"); });

  b.client().joinRoom("closed");
  pumpUntil([&] { return b.has("joinFailed:closed:closed"); });
  b.client().joinRoom("never-was");
  pumpUntil([&] { return b.has("joinFailed:gone:never-was"); });
  b.client().createRoom(closed);
  pumpUntil([&] { return b.has("createFailed:exists:closed"); });

  // A room is gone once its last player leaves.
  a.client().leaveRoom();
  // B's next request has to come after A has left, since until then the room exists and would
  // answer closed.
  pumpUntil([&] { return a.has("left"); });
  b.client().joinRoom("closed");
  pumpUntil([&] { return b.has("joinFailed:gone:closed"); });
}

TEST_F(RoomsTest, TypedNumberThatIsPartOfAnotherRoomsNumberFindsThatRoom) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  createRoom(a, "4711_C0_Private");
  // The friend typed "47": the first listed private room whose name contains it is joined.
  auto list = roomList(b, "C0 = 'betNumber0'");
  std::string picked;
  for (auto& r : list)
    if (r.name.find("47") != std::string::npos && r.name.find("Private") != std::string::npos) {
      picked = r.name;
      break;
    }
  ASSERT_EQ(picked, "4711_C0_Private");
  join(b, picked);
  EXPECT_EQ(b.client().players().size(), 2u);
}

TEST_F(RoomsTest, TwoPlayersWithTheSameNickNameAreTwoActors) {
  TestClient& a = connect("Chicken");
  TestClient& b = connect("Chicken");
  createRoom(a, "r");
  join(b, "r");
  pumpUntil([&] { return a.client().players().size() == 2; });
  const auto& ps = a.client().players();
  EXPECT_EQ(ps[0].nickName, "Chicken");
  EXPECT_EQ(ps[1].nickName, "Chicken");
  EXPECT_NE(ps[0].actorNumber, ps[1].actorNumber);
}

TEST_F(RoomsTest, NickNameChangeReachesTheRoom) {
  TestClient& a = connect("Before");
  TestClient& b = connect("B");
  createRoom(a, "r");
  join(b, "r");
  a.client().setNickName("After");
  // Actor 1 is A, who created the room. player() gives a pointer, which is tested before nickName
  // is read.
  pumpUntil([&] { return b.client().player(1) && b.client().player(1)->nickName == "After"; });
}

TEST_F(RoomsTest, ConnectingToAPortWithNoServerTimesOut) {
  // Added unconnected, since the fixture's connect() expects a successful connection.
  TestClient& c = net().addPeer("Lonely", PeerOptions::unconnected());
  c.client().setConnectTimeout(0.5);
  c.connect(net().roomsHost(), uint16_t(net().roomsPort() + 1));
  pumpUntil([&] { return !c.events.empty(); });
  EXPECT_EQ(c.events[0], "connectFailed:timed out connecting");
  EXPECT_EQ(c.client().state(), ClientState::ConnectTimedOut);
}

}  // namespace
}  // namespace pc::rooms::test

namespace pc::rooms::test {
namespace {

// The same filter is used three times and the state changes around it: no room yet, A's room with
// one of two places free, then that room full.
TEST_F(RoomsTest, JoinRandomRoomTakesTheFirstFittingRoomOrSaysNoneFits) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  TestClient& c = connect("C");
  b.client().joinRandomRoom("myLobby", "C0 = 'betNumber0'");
  pumpUntil([&] { return b.has("joinFailed:no matching room:"); });
  createRoom(a, "4711_C0_Online", 2);
  b.client().joinRandomRoom("myLobby", "C0 = 'betNumber0'");
  pumpUntil([&] { return b.has("joined:4711_C0_Online"); });
  c.client().joinRandomRoom("myLobby", "C0 = 'betNumber0'");  // the only room is full now
  pumpUntil([&] { return c.has("joinFailed:no matching room:"); });
}

TEST_F(RoomsTest, MasterCanCloseTheRoomToLaterJoiners) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  TestClient& c = connect("C");
  createRoom(a, "4711_C0_Online", 3);
  join(b, "4711_C0_Online");
  EXPECT_FALSE(b.client().setRoomOpen(false));  // not the master
  ASSERT_TRUE(a.client().setRoomOpen(false));
  // B sees the change after the server has taken it, so C's list and join below meet a room that
  // is already closed.
  pumpUntil([&] { return !b.client().room().isOpen; });
  EXPECT_TRUE(roomList(c, "").empty());
  c.client().joinRoom("4711_C0_Online");
  pumpUntil([&] { return c.has("joinFailed:closed:4711_C0_Online"); });
}

}  // namespace
}  // namespace pc::rooms::test

namespace pc::rooms::test {
namespace {

// Checks that a client can be torn down and started again while it is still dispatching a call. A
// is the one who goes; B stays so that the room lives on.
TEST_F(RoomsTest, DisconnectAndConnectAgainAtOnceComesBackToTheLobby) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  createRoom(a, "r", 2);
  join(b, "r");
  // A lobby back button: disconnect, connect again at once, from inside a callback.
  b.client().callbacks.playerLeft = [&](const Player&) {};
  a.client().callbacks.rpc = [&](const RpcCall&) {
    a.client().disconnect();
    a.client().connect(net().roomsHost(), net().roomsPort(), "A");
  };
  b.client().rpc(1, "back", {}, Target::Others);
  // Removes the "connected" of the first connection, which would otherwise satisfy the wait at
  // once.
  a.events.clear();
  pumpUntil([&] { return a.has("connected"); });
  EXPECT_FALSE(a.client().inRoom());
  // The room holds two. Until the server has let go of A's old actor, the new join would be
  // refused as full.
  pumpUntil([&] { return b.client().players().size() == 1; });
  a.client().joinRoom("r");
  pumpUntil([&] { return a.has("joined:r"); });
  EXPECT_EQ(a.client().localActor(), 3);  // actor numbers are never reused in a room
}

}  // namespace
}  // namespace pc::rooms::test
