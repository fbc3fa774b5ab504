// The online race on the simulated network: the game client under test and scripted peers in
// one room, on one fake clock. Deaths, leaves, silent players, spoofed messages and a bad
// network are exact and fast here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/random.h"
#include "game/art/mesh_names.h"
#include "game/online/match_protocol.h"
#include "game/race/character_ai.h"
#include "game/scenes/multiplayer_probes.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "race_net_fixture.h"

namespace game::test {
namespace {

using BootState = GamePlayMultiplayer::BootState;
const char* kRoom = "4711_C0_Private";

pc::net::RoomOptions privateRoom() { return match::roomOptions(kRoom, 2, match::roomCode(), match::betValue()); }

// The bots every client must build from the seeds: characters from the first, names from the
// second (or the lobby's seed online), in creation order.
struct ExpectedBot {
  std::string name;
  int character;
};
std::vector<ExpectedBot> expectedBots(const GamePlayMultiplayer& gp, int seedCharacter, int seedName, int count) {
  std::vector<ExpectedBot> out(static_cast<size_t>(count));
  pc::Random r;
  r.setSeed(static_cast<uint32_t>(seedCharacter));
  for (auto& b : out) b.character = r.range(0, art::kAiLooks - 1);
  r.setSeed(static_cast<uint32_t>(seedName));
  for (auto& b : out)
    b.name = gp.characterAINames[static_cast<size_t>(r.range(0, static_cast<int>(gp.characterAINames.size()) - 1))];
  return out;
}

void expectField(const GamePlayMultiplayer& gp, const std::vector<std::string>& humans,
                 const std::vector<ExpectedBot>& bots) {
  ASSERT_EQ(gp.entryCount(), static_cast<int>(humans.size() + bots.size()));
  for (size_t i = 0; i < humans.size(); ++i) EXPECT_EQ(gp.playersList.players[i].playerName, humans[i]) << i;
  for (size_t b = 0; b < bots.size(); ++b) {
    const auto& p = gp.playersList.players[humans.size() + b];
    EXPECT_EQ(p.playerName, bots[b].name) << b;
    EXPECT_EQ(p.playerSelectedCharacterNumber, bots[b].character) << b;
  }
}

class MpNetRaceTest : public MpNetRace {
 protected:
  void SetUp() override { engine.profile().setString(PlayerPrefTag::playerName, "Ann"); }
  bool resultsShown() { return shown("gameOverUIObject"); }
  // A private room of the game and Bob; `gameIsMaster` says who made it.
  RacePeer& privatePair(bool gameIsMaster, const pc::net::sim::LinkFaults& faults = {}) {
    setUpGame(false, 2);
    makeNetwork(faults);
    if (gameIsMaster) {
      EXPECT_TRUE(gameIntoRoom(true, kRoom));
      RacePeer& bob = addRacePeer("Bob");
      EXPECT_TRUE(bob.peer->joinRoom(kRoom));
      runNet(0.3);
      return bob;
    }
    RacePeer& bob = addRacePeer("Bob", true);
    EXPECT_TRUE(bob.peer->createRoom(privateRoom()));
    EXPECT_TRUE(gameIntoRoom(false, kRoom));
    runNet(0.3);
    return bob;
  }
  std::vector<std::pair<std::string, float>> shownRows() {
    std::vector<std::pair<std::string, float>> out;
    for (int r = 0; r < 4; ++r)
      out.emplace_back(label("playerNamesText" + std::to_string(r)),
                       std::stof(label("playerDistanceText" + std::to_string(r))));
    return out;
  }
};

// ------------------------------------------------------------------ a whole match

class MpPrivateMatch : public MpNetRaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MpPrivateMatch, OfTwoReachesTheMastersResultsWithTheSameField) {
  const bool gameIsMaster = GetParam();
  RacePeer& bob = privatePair(gameIsMaster);
  bob.rows = {{"Bob", 24.f}, {"Ann", 9.5f}, {"Pecky", 3.25f}, {"Rocky", 1.f}};
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  EXPECT_EQ(label("connectingText"), "");
  // The game's chicken walks a little, then stands until it dies; Bob dies after 6 s.
  press();
  runNet(1.2);
  release();
  ASSERT_TRUE(until([&] { return resultsShown(); }, 40));

  // Humans by actor number (the room's creator first), then the two bots from the seeds.
  std::vector<std::string> humans =
      gameIsMaster ? std::vector<std::string>{"Ann", "Bob"} : std::vector<std::string>{"Bob", "Ann"};
  int s1 = gp().seedNumberCharacter, s2 = gp().seedNumberName;
  if (!gameIsMaster) {
    EXPECT_EQ(s1, bob.seeds[0]);
    EXPECT_EQ(s2, bob.seeds[1]);
  } else {
    auto init = bob.peer->callsTo("Initialize");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(init[0].args[0]), s1);
    EXPECT_EQ(std::get<int32_t>(init[0].args[1]), s2);
  }
  expectField(gp(), humans, expectedBots(gp(), s1, s2, 2));
  EXPECT_EQ(gp().playersList.players[1].playerSelectedCharacterNumber, gameIsMaster ? bob.character : 0);

  // The result rows are the master's on both sides.
  auto rows = shownRows();
  if (!gameIsMaster) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(rows[static_cast<size_t>(r)].first, bob.rows[static_cast<size_t>(r)].first);
      EXPECT_FLOAT_EQ(rows[static_cast<size_t>(r)].second, bob.rows[static_cast<size_t>(r)].second);
    }
  } else {
    auto sent = bob.peer->callsTo("sendPlayerStats");
    ASSERT_EQ(sent.size(), 4u);
    for (int r = 0; r < 4; ++r) {
      const auto& c = sent[static_cast<size_t>(r)];
      EXPECT_EQ(std::get<int32_t>(c.args[0]), r);
      EXPECT_EQ(std::get<std::string>(c.args[1]), rows[static_cast<size_t>(r)].first);
      EXPECT_NEAR(std::get<float>(c.args[2]), rows[static_cast<size_t>(r)].second, 0.005f);
    }
  }
  EXPECT_EQ(label("gameOverPositionText").substr(0, 10), "POSITION: ");
  EXPECT_NE(label("gameOverPositionText").find("/4"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WhoIsMaster, MpPrivateMatch, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "GameIsMaster" : "PeerIsMaster";
                         });

TEST_F(MpNetRaceTest, OnlineMatchFieldsTheLobbyBotsPlusTheTwoHumansInARow) {
  setUpGame(true, 94, 123);
  makeNetwork();
  ASSERT_TRUE(gameIntoRoom(true, "4711_C0_Online"));
  RacePeer& bob = addRacePeer("Bob");
  ASSERT_TRUE(bob.peer->joinRoom("4711_C0_Online"));
  runNet(0.3);
  startMatch(true);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().bootState() >= BootState::CountingDown; }, 15));
  // Bots named from the lobby's seed, not the race's second seed.
  expectField(gp(), {"Ann", "Bob"}, expectedBots(gp(), gp().seedNumberCharacter, 123, 94));
  for (int b = 0; b < 94; ++b) {
    pc::Vec3 at = gp().playersList.players[static_cast<size_t>(2 + b)].playerObject->transform().position();
    EXPECT_FLOAT_EQ(at.x, -6.f * 2 - 6.f - 6.f * static_cast<float>(b)) << b;
    EXPECT_FLOAT_EQ(at.z, -6.f);  // standing in the row until the race starts
  }
  // Bob's chicken is the one his client created, bound to his entry.
  auto* bobChicken = gp().playersList.players[1].playerObject;
  ASSERT_NE(bobChicken, nullptr);
  EXPECT_FALSE(bobChicken->getComponent<PlayerMultiplayer>()->isMine);
  EXPECT_EQ(bobChicken->getComponent<PlayerMultiplayer>()->ownerActor, bob.peer->actor());
}

TEST_F(MpNetRaceTest, LoneOnlinePlayerRacesBotsOnlyToTheResults) {
  setUpGame(true, 92, 9);
  makeNetwork();
  ASSERT_TRUE(gameIntoRoom(true, "4711_C0_Online"));
  startMatch(true);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 10));
  EXPECT_EQ(gp().entryCount(), 93);
  ASSERT_TRUE(until([&] { return resultsShown(); }, 40));
  for (int r = 0; r < 4; ++r) EXPECT_NE(label("playerNamesText" + std::to_string(r)), "") << r;
  // The master's own rows reached it through the room.
  EXPECT_EQ(mpResultsText().empty(), false);
}

TEST_F(MpNetRaceTest, APlayerWhoJoinsAfterTheStartIsNeitherRacedNorWaitedFor) {
  setUpGame(false, 2);
  makeNetwork();
  ASSERT_TRUE(gameIntoRoom(true, kRoom, 3));  // a room with a seat left
  RacePeer& bob = addRacePeer("Bob");
  ASSERT_TRUE(bob.peer->joinRoom(kRoom));
  runNet(0.3);
  // Carol gets into the room after the master started the match, while it loads.
  startMatch(false, [&] { EXPECT_TRUE(net->addPeer("Carol").joinRoom(kRoom)); });
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  EXPECT_EQ(gp().actualMultiplayersCount, 2);
  for (int n = 0; n < 2; ++n) EXPECT_NE(gp().playersList.players[static_cast<size_t>(n)].playerName, "Carol");
  // The race ends when the two of the match have finished.
  bob.dieAfter = 2;
  ASSERT_TRUE(until([&] { return resultsShown(); }, 40));
}

TEST_F(MpNetRaceTest, BotDeathsAreAnnouncedOnceByWhoeverSawThemAndForcedElsewhere) {
  RacePeer& bob = privatePair(true);
  bob.dieAfter = 1000;
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  runNet(1.0);
  // Bob's client saw bot 3 die at 7.5 units: the game's copy dies too and says nothing.
  auto* bot = gp().playersList.players[3].playerObject->getComponent<CharacterAI>();
  ASSERT_FALSE(bot->isDead);
  bob.peer->clearRecord();
  bob.peer->rpc(3, "deathBot", {3, 7.5f}, pc::net::Target::All);
  runNet(0.5);
  EXPECT_TRUE(bot->isDead);
  EXPECT_TRUE(bot->unNaturalDeath);
  EXPECT_FLOAT_EQ(gp().playersList.players[3].distanceCovered, 7.5f);
  EXPECT_EQ(bob.peer->callsTo("deathBot").size(), 1u);  // only his own
  // A bot that dies on the game's client is announced to Bob once.
  auto* other = gp().playersList.players[2].playerObject->getComponent<CharacterAI>();
  if (!other->isDead) other->death();
  runNet(0.5);
  auto heard = bob.peer->callsTo("deathBot");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(std::get<int32_t>(heard[1].args[0]), 2);
  EXPECT_EQ(heard[1].sender, client().localActor());
}

// ------------------------------------------------------------------ leaving and silence

TEST_F(MpNetRaceTest, PlayerLeavingMidRaceCountsAsFinishedAndTheRaceEnds) {
  RacePeer& bob = privatePair(true);
  bob.dieAfter = 1000;  // Bob never dies: he leaves
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  ASSERT_TRUE(until([&] { return me() && me()->isDead; }, 25));
  runNet(2.5);  // the game's playerDied is out; Bob is still racing
  EXPECT_FALSE(gp().isGameEnded);
  net->removePeer(*bob.peer);
  bob.peer = nullptr;
  ASSERT_TRUE(until([&] { return gp().isGameEnded; }, 10));
  EXPECT_TRUE(gp().playersList.players[1].isPlayerGameOver);
  EXPECT_TRUE(until([&] { return resultsShown(); }, 8));
  EXPECT_GE(logged("plyer lefft"), 1);
}

struct SilentCase {
  const char* name;
  bool sendsCharacter, sendsSpawned;
};

class MpSilentPlayer : public MpNetRaceTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(MpSilentPlayer, BootstrapGoesOnWithoutHimAfterTenQuietSeconds) {
  RacePeer& bob = privatePair(true);
  bob.sendsCharacter = GetParam().sendsCharacter;
  bob.sendsSpawned = GetParam().sendsSpawned;
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance != nullptr; }, 2));
  const double t0 = net->now();
  // Not before the ten seconds; soon after them.
  EXPECT_FALSE(until([&] { return gp().bootState() >= BootState::CountingDown; }, 9));
  EXPECT_TRUE(until([&] { return gp().bootState() >= BootState::CountingDown; }, 4));
  EXPECT_GE(net->now() - t0, 10.0);
  EXPECT_TRUE(gp().playersList.players[1].isPlayerGameOver);
  EXPECT_TRUE(until([&] { return gp().isGameStart; }, 5));
  EXPECT_EQ(label("connectingText"), "");
  // He counts as finished: the race ends with the game's own death.
  EXPECT_TRUE(until([&] { return resultsShown(); }, 40));
}

INSTANTIATE_TEST_SUITE_P(Cases, MpSilentPlayer,
                         ::testing::Values(SilentCase{"NoCharacter", false, false},
                                           SilentCase{"NoSpawned", true, false}),
                         [](const ::testing::TestParamInfo<SilentCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ spoofing

TEST_F(MpNetRaceTest, SpoofedAndBrokenMessagesAreDroppedWithOneLogLineEach) {
  RacePeer& bob = privatePair(true);
  bob.dieAfter = 1000;
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  runNet(1.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Spoof {
    const char* what;
    const char* method;
    pc::net::Args args;
  } spoofs[] = {
      {"a non-owner's playerDied", "playerDied", {0}},
      {"a non-owner's distance", "updatePlayerDistance", {0, 500.f}},
      {"a non-owner's animation", "playAnimation", {0, 3}},
      {"a non-owner's road", "increamentRoad", {0}},
      {"a non-master's result row", "sendPlayerStats", {0, std::string("Mallory"), 999.f}},
      {"a non-master's seeds", "Initialize", {1, 2, 3}},
      {"an entry past the list", "playAnimation", {99, 1}},
      {"a negative entry", "updatePlayerDistance", {-1, 1.f}},
      {"a NaN distance", "updatePlayerDistance", {1, nan}},
      {"an infinite distance", "updatePlayerDistance", {1, inf}},
      {"a negative distance", "updatePlayerDistance", {1, -4.f}},
      {"a human's deathBot", "deathBot", {0, 1.f}},
      {"a bot past the list", "deathBot", {4, 1.f}},
      {"a NaN bot distance", "deathBot", {2, nan}},
      {"a character outside the roster", "sendSelectdPlayerToAll", {1, 42, 0}},
      {"wrong argument types", "updatePlayerDistance", {1, std::string("far")}},
      {"a method the view does not carry", "changeScene", {std::string("GamePlay"), 2}},
  };
  const float myDistanceBefore = gp().playersList.players[0].distanceCovered;
  for (const auto& s : spoofs) {
    int before = logged("dropped");
    bob.peer->rpc(3, s.method, s.args, pc::net::Target::All);
    runNet(0.2);
    EXPECT_EQ(logged("dropped") - before, 1) << s.what;
  }
  EXPECT_FALSE(gp().playersList.players[0].isPlayerGameOver);
  EXPECT_TRUE(gp().playersGameFinished.empty());
  EXPECT_LT(gp().playersList.players[0].distanceCovered, 100.f);
  EXPECT_NEAR(gp().playersList.players[0].distanceCovered, myDistanceBefore, 1.f);
  EXPECT_TRUE(std::isfinite(gp().playersList.players[1].distanceCovered));
  EXPECT_FALSE(gp().playersList.players[2].playerObject->getComponent<CharacterAI>()->unNaturalDeath);
  // The seeds are still the master's (the first Initialize Bob saw; the second is his own).
  EXPECT_EQ(gp().seedNumberCharacter, std::get<int32_t>(bob.peer->callsTo("Initialize").at(0).args[0]));
  // Bob's own messages about his own entry still count.
  bob.peer->rpc(3, "playerDied", {1}, pc::net::Target::All);
  runNet(0.3);
  EXPECT_TRUE(gp().playersList.players[1].isPlayerGameOver);
}

TEST_F(MpNetRaceTest, MastersRowsThatComeBeforeOurOwnEndAreShownWhenItComes) {
  RacePeer& bob = privatePair(false);
  bob.dieAfter = 1;
  bob.rowsAtOwnDeath = true;
  bob.rows = {{"Bob", 4.f}, {"Ann", 3.f}, {"Pecky", 2.f}, {"Rocky", 1.f}};
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 15));
  ASSERT_TRUE(until([&] { return bob.statsSent; }, 5));
  runNet(0.5);
  EXPECT_FALSE(gp().isGameEnded);
  ASSERT_TRUE(until([&] { return resultsShown(); }, 40));
  auto rows = shownRows();
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(rows[static_cast<size_t>(r)].first, bob.rows[static_cast<size_t>(r)].first) << r;
}

// ------------------------------------------------------------------ a bad network

TEST_F(MpNetRaceTest, PrivateMatchOverALossyLateNetworkStillEndsWithTheMastersRows) {
  pc::net::sim::ChannelFaults f;
  f.latency = 0.07;
  f.jitter = 0.06;  // 70 to 130 ms one way
  f.loss = 0.05;
  RacePeer& bob = privatePair(false, pc::net::sim::LinkFaults::uniform(f));
  bob.rows = {{"Bob", 24.f}, {"Ann", 9.5f}, {"Mochi", 3.25f}, {"Rocky", 1.f}};
  startMatch(false);
  ASSERT_TRUE(until([&] { return GamePlayMultiplayer::instance && gp().isGameStart; }, 20));
  press();
  runNet(1.0);
  release();
  ASSERT_TRUE(until([&] { return resultsShown(); }, 45));
  runNet(1.0);
  auto rows = shownRows();
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[static_cast<size_t>(r)].first, bob.rows[static_cast<size_t>(r)].first);
    EXPECT_FLOAT_EQ(rows[static_cast<size_t>(r)].second, bob.rows[static_cast<size_t>(r)].second);
  }
  expectField(gp(), {"Bob", "Ann"}, expectedBots(gp(), bob.seeds[0], bob.seeds[1], 2));
  // Bob's chicken followed his placements on the game's screen.
  auto* bobChicken = gp().playersList.players[0].playerObject;
  ASSERT_NE(bobChicken, nullptr);
  EXPECT_LT(bobChicken->transform().position().z, -6.f - 10.f);
}

}  // namespace
}  // namespace game::test
