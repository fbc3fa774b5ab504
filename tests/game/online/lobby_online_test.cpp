// The online lobby: the rows (players, then the bots of the master's seed, one by one), the
// master's 30-second countdown, a new master counting again, and back.
#include <sstream>

#include "lobby_world.h"

namespace game::test {
namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}

struct Lobby {
  std::string rows;
  int seed = 0, bots = 0;
};

// The game as the master of a new online room, Bob (a peer) joining it; returns what it listed.
Lobby gameAsMaster() {
  LobbyWorld w("Alice", 3);
  EXPECT_TRUE(w.connected);
  EXPECT_TRUE(w.goOnline());
  const double made = w.net.now();
  EXPECT_EQ(w.value("online.master"), "true");
  EXPECT_EQ(w.value("lobby.countdown"), "29");  // its first value
  EXPECT_EQ(w.e.profile().getInt("achievementNumberUnlocked14"), 1);

  ScriptedPeer& bob = w.peer("Bob");
  auto list = bob.roomList(match::kLobbyName, match::roomFilter());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(!list.empty() && w.peerJoinsOnline(bob, list[0].name));
  // Bob got the buffered seed before anything else of the lobby.
  EXPECT_FALSE(bob.calls.empty());
  Lobby out;
  out.seed = w.menu().masterSeed;
  out.bots = w.menu().masterNumberOfBots;
  EXPECT_TRUE(!bob.calls.empty() && bob.calls[0].method == "sendSeedAndBotsToAllPlayer");
  EXPECT_GE(out.seed, match::kSeedMin);
  EXPECT_LE(out.seed, match::kSeedMax);
  EXPECT_GE(out.bots, match::kOnlineBotsMin);
  EXPECT_LE(out.bots, match::kOnlineBotsMax);

  // The bots come one by one, 0.1 to 0.25 s apart: never all at once.
  w.net.runFor(1);
  const int early = std::stoi(w.value("lobby.rowCount"));
  EXPECT_GE(early, 2 + 4);
  EXPECT_LE(early, 2 + 11);
  EXPECT_TRUE(w.net.runUntil([&] { return w.value("lobby.complete") == "true"; }, 30));
  out.rows = w.value("lobby.rows");

  // Bob's arrival did not restart the countdown: the match starts 30 s after the room was made.
  EXPECT_TRUE(w.net.runUntil([&] { return !bob.callsTo("changeScene").empty(); }, 31));
  EXPECT_NEAR(w.net.now() - made, 30.0, 0.1);
  EXPECT_EQ(LobbyWorld::changeScenes(bob),
            (std::vector<std::string>{std::string(match::kRaceSceneName) + "," + std::to_string(out.bots + 2)}));
  EXPECT_EQ(w.menu().countDownTimerText->text, "0");  // under the loading screen now
  // The online loading shows its count, climbing, for 2.8 s (then the field's size, below).
  EXPECT_TRUE(w.obj("BlackBG")->activeSelf());
  EXPECT_TRUE(w.obj("OnlinePlayersJoinText")->activeInHierarchy());
  auto* count = w.obj("OnlinePlayersJoinText")->getComponent<pc::Label>();
  const double loading = w.net.now();
  std::vector<int> shown;
  EXPECT_TRUE(w.net.runUntil(
      [&] {
        if (w.e.activeSceneName() == match::kRaceSceneName) return true;
        const int n = std::stoi(count->text.substr(std::string("Chickens found: ").size()));
        if (shown.empty() || shown.back() != n) shown.push_back(n);
        return false;
      },
      3.5));
  EXPECT_NEAR(w.net.now() - loading, match::kLoadingSeconds, 0.1);
  EXPECT_GE(shown.size(), 8u);
  // 1..2 is replaced in its own frame by 3..4; the last count before the final one is 13..14.
  EXPECT_TRUE(!shown.empty() && shown.front() >= 3 && shown.front() <= 4);
  EXPECT_TRUE(!shown.empty() && shown.back() >= 13 && shown.back() <= 14);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << i;
  EXPECT_EQ(GameManager::instance->botsInMultiplayer, out.bots + 2);
  EXPECT_EQ(GameManager::instance->botsOnlineModeCount, out.bots);
  EXPECT_EQ(GameManager::instance->nameSeedOnlineMode, out.seed);
  EXPECT_TRUE(GameManager::instance->isOnlineMode);
  return out;
}

// The game as Bob, joining the online room of a master (a peer) that sent `seed` and `bots`.
std::string gameAsJoiner(int seed, int bots) {
  LobbyWorld w("Bob", 4);
  EXPECT_TRUE(w.connected);
  ScriptedPeer& alice = w.peer("Alice");
  EXPECT_TRUE(w.peerCreatesOnline(alice, seed, bots));
  EXPECT_TRUE(w.goOnline());
  EXPECT_EQ(w.value("online.master"), "false");
  EXPECT_EQ(w.value("lobby.countdown"), "");  // only the master counts
  EXPECT_TRUE(w.net.runUntil([&] { return w.value("lobby.complete") == "true"; }, 30));
  EXPECT_EQ(w.menu().masterSeed, seed);
  EXPECT_EQ(GameManager::instance->nameSeedOnlineMode, seed);
  EXPECT_EQ(GameManager::instance->botsOnlineModeCount, bots);
  return w.value("lobby.rows");
}

TEST(LobbyOnlineTest, BothClientsListThePlayersThenTheSameBotsAndTheMatchStartsThirtySecondsAfterTheRoom) {
  const Lobby master = gameAsMaster();
  const std::vector<std::string> rows = split(master.rows, '|');
  ASSERT_EQ(rows.size(), static_cast<size_t>(2 + master.bots));
  EXPECT_EQ(rows[0], "1. Alice");
  EXPECT_EQ(rows[1], "2. Bob");
  EXPECT_EQ(rows[2].rfind("3. ", 0), 0u);
  EXPECT_EQ(rows.back().rfind(std::to_string(2 + master.bots) + ". ", 0), 0u);
  // The same seed on the other side lists the very same rows.
  EXPECT_EQ(gameAsJoiner(master.seed, master.bots), master.rows);
}

TEST(LobbyOnlineTest, WhenTheMasterLeavesTheOtherBecomesMasterAndCountsAFullThirtySeconds) {
  LobbyWorld w("Bob");
  ScriptedPeer& alice = w.peer("Alice");
  ASSERT_TRUE(w.peerCreatesOnline(alice, 42, 93));
  ASSERT_TRUE(w.goOnline());
  w.net.runFor(10);
  EXPECT_EQ(w.value("lobby.countdown"), "");

  w.e.log().clearCaptured();
  w.net.removePeer(alice);
  ASSERT_TRUE(w.net.runUntil([&] { return w.value("online.master") == "true"; }, 10));
  const double switched = w.net.now();
  EXPECT_EQ(w.value("lobby.countdown"), "29");
  EXPECT_TRUE(w.e.log().contains("plyer lefft"));
  // The seed stays: Bob and the same 93 bots.
  ASSERT_TRUE(w.net.runUntil([&] { return w.value("lobby.complete") == "true"; }, 30));
  EXPECT_EQ(split(w.value("lobby.rows"), '|').size(), 1u + 93u);
  EXPECT_EQ(split(w.value("lobby.rows"), '|')[0], "1. Bob");

  // A newcomer gets the departed master's seed from the room's buffer and accepts it.
  ScriptedPeer& carol = w.peer("Carol");
  ASSERT_TRUE(w.peerJoinsOnline(carol, w.client().room().name));
  ASSERT_TRUE(w.net.runUntil([&] { return !carol.callsTo("changeScene").empty(); }, 31));
  EXPECT_NEAR(w.net.now() - switched, 30.0, 0.1);
  EXPECT_EQ(LobbyWorld::changeScenes(carol), (std::vector<std::string>{"GamePlayMultiplayer,95"}));
}

TEST(LobbyOnlineTest, RanksOneToSevenShowTheirBadgeOnThePlayersRowAndOthersNone) {
  const struct {
    int rank;
    int badge;  // -1: none
  } cases[] = {{1, 0}, {3, 2}, {7, 6}, {8, -1}, {0, -1}, {-1, -1}};
  for (const auto& c : cases) {
    LobbyWorld w("Alice");
    ASSERT_TRUE(w.goOnline());
    ScriptedPeer& bob = w.peer("Bob");
    ASSERT_TRUE(w.peerJoinsOnline(bob, w.client().room().name));
    w.net.runFor(0.2);
    ASSERT_TRUE(LobbyWorld::send(bob, match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
                                 {int32_t{1}, int32_t{2}, int32_t{c.rank}}));
    w.net.runFor(0.2);
    pc::GameObject* row = w.menu().namesPanelObject->transform().getChild(1)->gameObject();
    ASSERT_EQ(row->transform().getChild(1)->gameObject()->getComponent<pc::Label>()->text, "Bob");
    pc::GameObject* badges = row->transform().getChild(3)->gameObject();
    EXPECT_EQ(badges->activeSelf(), c.badge >= 0) << c.rank;
    for (int b = 0; b < MenuManager::kBadgeCount; ++b)
      EXPECT_EQ(badges->transform().getChild(b)->gameObject()->activeSelf(), b == c.badge) << c.rank << " " << b;
  }
}

TEST(LobbyOnlineTest, BackFromTheOnlineLobbyLeavesOnlineModeAndReconnects) {
  LobbyWorld w("Alice");
  ASSERT_TRUE(w.goOnline());
  ASSERT_TRUE(w.obj("OnlineLobby")->activeSelf());
  ASSERT_TRUE(w.click("OnlineLobbyBackButton"));
  EXPECT_FALSE(w.obj("OnlineLobby")->activeSelf());
  EXPECT_FALSE(w.interactable("OnlinePlayButton"));
  EXPECT_FALSE(GameManager::instance->isOnlineMode);
  EXPECT_FALSE(GameManager::instance->isMultiplayerGame);
  ASSERT_TRUE(w.waitLobby(LobbyState::Idle));
  EXPECT_TRUE(w.interactable("OnlinePlayButton"));
  EXPECT_TRUE(w.interactable("PlayButton"));
  // The countdown went with the room: no match starts.
  w.net.runFor(31);
  EXPECT_EQ(w.menu().state(), LobbyState::Idle);
  EXPECT_EQ(w.e.activeSceneIndex(), 0);
}

}  // namespace
}  // namespace game::test
