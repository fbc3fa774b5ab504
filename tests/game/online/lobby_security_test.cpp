// Lobby calls from the wrong sender or with values outside their range are dropped with one log
// line and change nothing; the lobby state machine's table.
#include "lobby_world.h"

namespace game::test {
namespace {

using pc::net::Args;

// One call that must be refused. `what` names the row in failure messages, and `call` refers to
// the protocol's own entry, which supplies the view, method name and target.
struct Spoof {
  const char* what;
  const match::Call& call;
  Args args;
};

// The game is the online master; Mallory, an ordinary player of its room, sends what only the
// master (or another player) may send.
TEST(LobbySecurityTest, AnOrdinaryPlayersMasterCallsAndOthersEntriesAreDropped) {
  LobbyWorld w("Alice");
  ASSERT_TRUE(w.goOnline());
  ScriptedPeer& mallory = w.peer("Mallory");
  ASSERT_TRUE(w.peerJoinsOnline(mallory, w.client().room().name));
  // Gives the join time to settle, so that the values remembered next already include Mallory's
  // entry.
  w.net.runFor(0.5);
  const int seed = w.menu().masterSeed, bots = w.menu().masterNumberOfBots;
  ASSERT_EQ(w.menu().playersList.players.size(), 2u);
  // These are copies, so they keep the old values to compare with even if a call changes the live
  // list.
  const MenuManager::PlayerDetail alice = w.menu().playersList.players[0], mal = w.menu().playersList.players[1];

  // Entry 0 is the master's and entry 1 is Mallory's, so with two players 5 and -1 point outside
  // the list. The last row puts a float where the seed's integer belongs.
  const Spoof spoofs[] = {
      {"a seed from a non-master", match::calls::sendSeedAndBotsToAllPlayer, {int32_t{7}, int32_t{92}}},
      {"a scene change from a non-master",
       match::calls::changeScene,
       {std::string("GamePlayMultiplayer"), int32_t{94}}},
      {"the master's entry",
       match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
       {int32_t{0}, int32_t{3}, int32_t{1}}},
      {"an entry beyond the list",
       match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
       {int32_t{5}, int32_t{3}, int32_t{1}}},
      {"a negative entry",
       match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
       {int32_t{-1}, int32_t{3}, int32_t{1}}},
      {"a character outside the roster",
       match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
       {int32_t{1}, int32_t{99}, int32_t{1}}},
      {"arguments of the wrong type", match::calls::sendSeedAndBotsToAllPlayer, {7.f, int32_t{92}}},
  };
  for (const Spoof& s : spoofs) {
    // Several rows use the same method, so an older log line could otherwise pass for the one this
    // row must produce.
    w.e.log().clearCaptured();
    // Sends by plain view id, method name and target. The assertion makes sure that the call
    // really went out, since an unsent one would change nothing either.
    ASSERT_TRUE(mallory.rpc(match::viewId(s.call.view), std::string(s.call.method), s.args, s.call.target)) << s.what;
    // The call needs network time to reach the game before its effect, or lack of one, can be
    // checked.
    w.net.runFor(0.2);
    EXPECT_TRUE(w.dropped(std::string(s.call.method))) << s.what;
    EXPECT_EQ(w.menu().state(), LobbyState::OnlineLobby) << s.what;
    EXPECT_EQ(w.menu().masterSeed, seed) << s.what;
    EXPECT_EQ(w.menu().masterNumberOfBots, bots) << s.what;
    // Stops the test if the list changed size, because the next lines index both entries.
    ASSERT_EQ(w.menu().playersList.players.size(), 2u);
    EXPECT_EQ(w.menu().playersList.players[0].playerRankLobby, alice.playerRankLobby) << s.what;
    EXPECT_EQ(w.menu().playersList.players[0].characterNumber, alice.characterNumber) << s.what;
    EXPECT_EQ(w.menu().playersList.players[1].characterNumber, mal.characterNumber) << s.what;
  }
  // Neither the scene change nor any other row may have recorded a match start in the session.
  EXPECT_FALSE(onlineSession(w.e).matchStart.started);
  // Mallory's own entry, in range, still counts.
  ASSERT_TRUE(LobbyWorld::send(mallory, match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
                               {int32_t{1}, int32_t{4}, int32_t{2}}));
  w.net.runFor(0.2);
  // Shows that the drops above came from the checks and not from a lobby that ignores Mallory
  // altogether. The arguments are entry, character and rank, so entry 1 now has character 4 and
  // rank 2.
  EXPECT_EQ(w.menu().playersList.players[1].characterNumber, 4);
  EXPECT_EQ(w.menu().playersList.players[1].playerRankLobby, 2);
}

// The master itself sends values outside their ranges, or a scene that is not the race.
TEST(LobbySecurityTest, TheMastersCallsOutsideTheirRangesAreDropped) {
  // The roles are swapped: the game is Bob and the peer Alice is the master, so the sender is
  // right in each row and only the values can cause the refusal.
  LobbyWorld w("Bob");
  ScriptedPeer& alice = w.peer("Alice");
  ASSERT_TRUE(w.peerCreatesOnline(alice, 42, 93));
  ASSERT_TRUE(w.goOnline());
  w.net.runFor(0.5);
  // Alice's real seed must have arrived first; otherwise the later checks for 42 would not show
  // that it survived.
  ASSERT_EQ(w.menu().masterSeed, 42);

  // Where a row spoils one number, the other stays usable: the bad seeds come with the room's real
  // 93 bots, and the bad bot counts with seed 7. Seed 500 is just past the limit of 499.
  const Spoof spoofs[] = {
      {"a seed above 499", match::calls::sendSeedAndBotsToAllPlayer, {int32_t{500}, int32_t{93}}},
      {"a negative seed", match::calls::sendSeedAndBotsToAllPlayer, {int32_t{-3}, int32_t{93}}},
      {"too many bots", match::calls::sendSeedAndBotsToAllPlayer, {int32_t{7}, int32_t{1000000}}},
      {"too few bots", match::calls::sendSeedAndBotsToAllPlayer, {int32_t{7}, int32_t{91}}},
      {"another scene", match::calls::changeScene, {std::string("MainMenu"), int32_t{95}}},
      {"a field too small", match::calls::changeScene, {std::string("GamePlayMultiplayer"), int32_t{5}}},
      {"a field too large", match::calls::changeScene, {std::string("GamePlayMultiplayer"), int32_t{5000}}},
  };
  for (const Spoof& s : spoofs) {
    w.e.log().clearCaptured();
    ASSERT_TRUE(LobbyWorld::send(alice, s.call, s.args)) << s.what;
    w.net.runFor(0.2);
    EXPECT_TRUE(w.dropped(std::string(s.call.method))) << s.what;
    EXPECT_EQ(w.menu().state(), LobbyState::OnlineLobby) << s.what;
    EXPECT_EQ(w.menu().masterSeed, 42) << s.what;
    EXPECT_EQ(w.menu().masterNumberOfBots, 93) << s.what;
  }
  // The genuine start still works.
  ASSERT_TRUE(LobbyWorld::send(alice, match::calls::changeScene, {std::string("GamePlayMultiplayer"), int32_t{95}}));
  EXPECT_TRUE(w.waitLobby(LobbyState::Loading, 1));
}

// In a private room: the master's start counts only from the master, a character only from its
// entry's owner.
TEST(LobbySecurityTest, PrivateLobbyCallsCountOnlyFromTheirSender) {
  LobbyWorld w("Alice");
  ASSERT_TRUE(w.createPrivate());
  ScriptedPeer& bob = w.peer("Bob");
  ASSERT_TRUE(w.peerJoinsPrivate(bob, w.client().room().name, 5));
  w.net.runFor(0.3);
  // Characters are listed in entry order: the game's own 0, then the 5 that Bob joined with. This
  // string is the reference for each row below.
  ASSERT_EQ(w.value("lobby.characters"), "0,5");

  // With two players the valid entries are 0 and 1, so 2 is the first one beyond the list. The
  // last row carries the field size that a real start with two players sends, so only its sender
  // is wrong.
  const Spoof spoofs[] = {
      {"the master's entry", match::calls::sendSelectdPlayerToAll_Lobby, {int32_t{0}, int32_t{9}}},
      {"an entry beyond the list", match::calls::sendSelectdPlayerToAll_Lobby, {int32_t{2}, int32_t{1}}},
      {"a character outside the roster", match::calls::sendSelectdPlayerToAll_Lobby, {int32_t{1}, int32_t{10}}},
      {"a scene change from a non-master", match::calls::changeScene, {std::string("GamePlayMultiplayer"), int32_t{2}}},
  };
  for (const Spoof& s : spoofs) {
    w.e.log().clearCaptured();
    ASSERT_TRUE(LobbyWorld::send(bob, s.call, s.args)) << s.what;
    w.net.runFor(0.2);
    EXPECT_TRUE(w.dropped(std::string(s.call.method))) << s.what;
    // One string covers both entries, so a change to either player's character would show here.
    EXPECT_EQ(w.value("lobby.characters"), "0,5") << s.what;
    EXPECT_EQ(w.menu().state(), LobbyState::PrivateLobby) << s.what;
  }
}

// Checks the transition function alone, with no world or network. An event that does not belong to
// the current state must return that state unchanged.
TEST(LobbyStateTest, EachEventMovesOnlyFromTheStatesItBelongsTo) {
  using S = LobbyState;
  using E = LobbyEvent;
  // Rows where `from` equals `to` are the ignored events. JoinRoom, for example, leads from
  // WaitingForRoomList to Joining but leaves Idle as it is, and Connected does nothing when
  // Offline. Loading ignores Back and even ConnectionLost, while PrivateLobby falls back to
  // Offline when the connection goes.
  const struct {
    S from;
    E event;
    S to;
  } table[] = {
      {S::Offline, E::Connect, S::Connecting},
      {S::Connecting, E::Connected, S::Idle},
      {S::Offline, E::Connected, S::Offline},
      {S::Connecting, E::ConnectionLost, S::Offline},
      {S::Idle, E::AskRoomList, S::WaitingForRoomList},
      {S::Idle, E::CreateRoom, S::Creating},
      {S::WaitingForRoomList, E::CreateRoom, S::Creating},
      {S::WaitingForRoomList, E::JoinRoom, S::Joining},
      {S::Idle, E::JoinRoom, S::Idle},
      {S::WaitingForRoomList, E::NoFit, S::Stuck},
      {S::WaitingForRoomList, E::RoomRequestFailed, S::Stuck},
      {S::Joining, E::RoomRequestFailed, S::Stuck},
      {S::Creating, E::JoinedPrivate, S::PrivateLobby},
      {S::Joining, E::JoinedOnline, S::OnlineLobby},
      {S::Stuck, E::JoinedPrivate, S::Stuck},
      {S::Idle, E::JoinedOnline, S::Idle},
      {S::PrivateLobby, E::ChangeScene, S::Loading},
      {S::OnlineLobby, E::ChangeScene, S::Loading},
      {S::Idle, E::ChangeScene, S::Idle},
      {S::Loading, E::ChangeScene, S::Loading},
      {S::OnlineLobby, E::Back, S::Offline},
      {S::Stuck, E::Back, S::Offline},
      {S::Loading, E::Back, S::Loading},
      {S::Loading, E::ConnectionLost, S::Loading},
      {S::PrivateLobby, E::ConnectionLost, S::Offline},
  };
  // The failure message prints the event as its number, its position in the LobbyEvent enum, next
  // to the state's name.
  for (const auto& row : table)
    EXPECT_EQ(nextLobbyState(row.from, row.event), row.to)
        << lobbyStateName(row.from) << " + event " << static_cast<int>(row.event);
}

}  // namespace
}  // namespace game::test
