// Network-created objects, the placement stream and its smoothing, and held messages.
#include "engine/engine.h"
#include "net/scene_hold.h"
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

// a and b stay null until twoInRoom() runs, so a test that uses them calls it first.
class ObjectsTest : public RoomsTest {
 protected:
  // Leaves Alice as actor 1 and Bob as actor 2, with both sides aware of each other and one of
  // three places free for a late joiner.
  void twoInRoom() {
    a = &connect("Alice");
    b = &connect("Bob");
    createRoom(*a, "race", 3);
    join(*b, "race");
    pumpUntil([&] { return a->has("entered:2"); });
  }
  TestClient* a = nullptr;
  TestClient* b = nullptr;
};

const NetQuat kTurned{0, 1, 0, 0};  // 180 degrees about the vertical axis

TEST_F(ObjectsTest, CreatedObjectAppearsEverywhereOwnedByItsCreator) {
  twoInRoom();
  // The id is ready at once, without a round trip: actor 1 makes 1001, that is 1 * 1000 + 1, and
  // ownerOfView() gets the 1 back.
  int32_t view = a->client().instantiate("Chicken3", {-6, 0.5f, 0}, kTurned, 0);
  ASSERT_EQ(view, 1001);
  const NetObject* mine = a->client().object(view);
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->isMine);
  EXPECT_EQ(Client::ownerOfView(view), 1);

  pumpUntil([&] { return b->has("object:1001:Chicken3:1"); });
  const NetObject* theirs = b->client().object(view);
  ASSERT_NE(theirs, nullptr);
  EXPECT_FALSE(theirs->isMine);
  EXPECT_EQ(theirs->ownerActor, 1);
  EXPECT_EQ(theirs->ownerNickName, "Alice");
  EXPECT_EQ(theirs->pose.position, (NetVec3{-6, 0.5f, 0}));
  EXPECT_EQ(theirs->pose.rotation, kTurned);
  EXPECT_FALSE(a->has("object:1001:Chicken3:1"));  // the creator is not told of its own
}

TEST_F(ObjectsTest, PlacementStreamsToTheOthersAndLateJoinersSeeTheCurrentPlacement) {
  twoInRoom();
  int32_t view = a->client().instantiate("Chicken0", {0, 0, 0}, kTurned);
  pumpUntil([&] { return b->client().object(view) != nullptr; });
  a->client().setPlacement(view, {0, 0, -7.5f}, kTurned);
  pumpUntil([&] { return b->client().object(view)->pose.position.z == -7.5f; });

  TestClient& c = connect("Carol");
  join(c, "race");
  pumpUntil([&] { return c.client().object(view) != nullptr; });
  // The object must already stand at its latest placement when it first appears, not at the {0, 0,
  // 0} it was created with.
  EXPECT_EQ(c.client().object(view)->pose.position, (NetVec3{0, 0, -7.5f}));
  EXPECT_EQ(c.client().object(view)->ownerNickName, "Alice");
}

TEST_F(ObjectsTest, PlacementIsSentAtMostAtTheConfiguredRate) {
  twoInRoom();
  int32_t view = a->client().instantiate("Chicken0", {0, 0, 0}, kTurned);
  a->client().setPlacementRate(10);
  a->client().service(100.0);
  uint64_t before = a->client().messagesSent();
  // One simulated second in 100 frames, the chicken moving every frame.
  for (int i = 1; i <= 100; ++i) {
    a->client().setPlacement(view, {0, 0, -0.1f * float(i)}, kTurned);
    a->client().service(100.0 + 0.01 * i);
  }
  uint64_t sent = a->client().messagesSent() - before;
  // Ten a second for one second is 10; one either way allows for where the send times fall between
  // the 10 ms frames.
  EXPECT_GE(sent, 9u);
  EXPECT_LE(sent, 11u);
  // The last move still goes out; after it, standing still sends nothing.
  a->client().service(102.0);
  before = a->client().messagesSent();
  // These 49 frames cover 0.49 s, enough for four sends at this rate, so an unchanged count shows
  // that an unmoved object is skipped.
  for (int i = 1; i < 50; ++i) a->client().service(102.0 + 0.01 * i);
  EXPECT_EQ(a->client().messagesSent(), before);
}

TEST_F(ObjectsTest, OwnersObjectsAreRemovedWhenItLeaves) {
  twoInRoom();
  int32_t view = a->client().instantiate("Chicken0", {0, 0, 0}, kTurned);
  pumpUntil([&] { return b->client().object(view) != nullptr; });
  a->client().leaveRoom();
  pumpUntil([&] { return b->has("objectRemoved:1001"); });
  EXPECT_EQ(b->client().object(view), nullptr);
  // And a later joiner is not sent it.
  TestClient& c = connect("Carol");
  join(c, "race");
  // An object that should not come can't be awaited, so time passes instead.
  settle();
  EXPECT_TRUE(c.client().objects().empty());
}

// Sampling at t looks at t - 0.1. 1.1 gives the pose pushed at 1.0; 1.15 gives 1.05, halfway, so z
// is -0.5 and the 180 degree turn is at 90, where y and w are both about 0.707; 5.0 lies beyond
// the newest pose, which is held and not extrapolated.
TEST(PlacementSmootherTest, ShowsThePastInterpolatedAndHoldsTheNewest) {
  PlacementSmoother s(0.1);
  s.push(1.0, {{0, 0, 0}, {0, 0, 0, 1}});
  s.push(1.1, {{0, 0, -1}, {0, 1, 0, 0}});
  EXPECT_EQ(s.sample(1.1).position, (NetVec3{0, 0, 0}));  // shown 0.1 s late
  Pose mid = s.sample(1.15);
  EXPECT_NEAR(mid.position.z, -0.5f, 1e-4);
  EXPECT_NEAR(mid.rotation.y * mid.rotation.y + mid.rotation.w * mid.rotation.w, 1.0f, 1e-4);  // unit length
  EXPECT_NEAR(mid.rotation.y, mid.rotation.w, 1e-4);                                           // halfway: 90 degrees
  EXPECT_EQ(s.sample(5.0).position, (NetVec3{0, 0, -1}));
}

TEST_F(ObjectsTest, RemoteObjectGlidesBetweenStreamedPlacements) {
  twoInRoom();
  int32_t view = a->client().instantiate("Chicken0", {0, 0, 0}, kTurned);
  pumpUntil([&] { return b->client().object(view) != nullptr; });
  b->client().setSmoothingDelay(0.05);
  a->client().setPlacement(view, {0, 0, -10}, kTurned);
  pumpUntil([&] { return b->client().object(view)->pose.position.z == -10; });
  double arrived = net().now();
  // object() already shows -10, but smoothing looks 0.05 s back, before that placement arrived. A
  // second later the same call gives the newest pose exactly.
  float z = b->client().smoothedPlacement(view, arrived).position.z;
  EXPECT_GT(z, -10.0f);  // not there yet: the stream is shown slightly in the past
  EXPECT_EQ(b->client().smoothedPlacement(view, arrived + 1.0).position.z, -10.0f);
}

TEST_F(ObjectsTest, HeldMessagesWaitForTheReleaseAndKeepTheirOrder) {
  twoInRoom();
  b->client().setMessagesHeld(true);
  uint64_t before = b->client().messagesReceived();
  a->client().rpc(1, "Initialize", {int32_t(1), int32_t(2), int32_t(3)}, Target::AllBuffered);
  a->client().instantiate("Chicken0", {0, 0, 0}, kTurned);
  a->client().rpc(1, "playerSpawned", {}, Target::AllBuffered);
  // The received count also rises for held messages, which is how the test can tell held from
  // still under way.
  pumpUntil([&] { return b->client().messagesReceived() == before + 3; });  // all three are in, and held
  settle();
  EXPECT_TRUE(b->calls.empty());
  EXPECT_EQ(b->client().object(1001), nullptr);
  b->client().setMessagesHeld(false);
  pumpOnce();
  ASSERT_EQ(b->methods(), (std::vector<std::string>{"Initialize", "playerSpawned"}));
  // A missing object or playerSpawned event leaves its index at 0, which no index is below, so the
  // comparisons fail.
  size_t init = 0, object = 0, spawned = 0;
  for (size_t i = 0; i < b->events.size(); ++i) {
    if (b->events[i].rfind("rpc:1:Initialize", 0) == 0) init = i;
    if (b->events[i] == "object:1001:Chicken0:1") object = i;
    if (b->events[i].rfind("rpc:1:playerSpawned", 0) == 0) spawned = i;
  }
  EXPECT_LT(init, object);
  EXPECT_LT(object, spawned);
}

TEST_F(ObjectsTest, EngineSceneLoadHoldsMessagesUntilTheSceneIsUp) {
  twoInRoom();
  Engine engine;
  bool heldWhileBuilding = false;
  engine.registerScene(0, "Menu", [](Engine&) {});
  engine.registerScene(1, "GamePlayMultiplayer", [&](Engine&) { heldWhileBuilding = b->client().messagesHeld(); });
  engine.loadSceneNow(0);
  // Installed after the menu is loaded, so the load under test is the first it sees.
  holdMessagesDuringSceneLoads(engine, b->sharedClient());
  b->client().setViewHandler(2, [&](const RpcCall& c) {
    if (c.method == "changeScene") engine.loadScene(std::get<std::string>(c.args[0]));
  });
  a->client().rpc(2, "changeScene", {std::string("GamePlayMultiplayer"), int32_t(2)}, Target::All);
  pumpUntil([&] { return engine.sceneLoadPending(); });
  // The call only requests the load; this frame carries it out. The scene's builder runs inside it
  // and notes that messages are held, and by its end they are released.
  engine.frame(0.016f);
  EXPECT_EQ(engine.activeSceneName(), "GamePlayMultiplayer");
  EXPECT_TRUE(heldWhileBuilding);
  EXPECT_FALSE(b->client().messagesHeld());
}

}  // namespace
}  // namespace pc::rooms::test
