/*
 * Checks the lobby protocol without an engine or a network: room names and settings, the table of
 * remote calls, and the matching of arguments to a call's declared shape. The room test feeds the
 * game's own options through the network library's filter parser, so both sides must agree on the
 * format. The call tests walk kAllCalls and then try single calls with good and bad arguments.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/online/match_protocol.h"
#include "net/limits.h"
#include "net/room_filter.h"

namespace game::match {
namespace {

TEST(LobbyProtocolTest, RoomNamesFilterAndSettingsAreTheProtocols) {
  EXPECT_EQ(roomCode(), "C0");
  EXPECT_EQ(betValue(), "betNumber0");
  EXPECT_EQ(roomFilter(), "C0 = 'betNumber0'");
  EXPECT_EQ(privateRoomName(roomBaseName(4711)), "4711_C0_Private");
  EXPECT_EQ(onlineRoomName(roomBaseName(4711)), "4711_C0_Online");
  EXPECT_EQ(maxPlayersPrivate(0), 2);
  EXPECT_EQ(maxPlayersPrivate(9), 4);
  EXPECT_EQ(maxPlayersOnline(0), 2);
  EXPECT_EQ(maxPlayersOnline(9), 5);

  // Every room the game creates matches the filter it asks with.
  pc::net::RoomOptions o = roomOptions(privateRoomName(roomBaseName(1000)), 2, roomCode(), betValue());
  // The filter tests property C0, so that key has to be among those published to the lobby.
  ASSERT_EQ(o.lobbyProperties, std::vector<std::string>{"C0"});
  EXPECT_EQ(o.lobby, "myLobby");
  EXPECT_TRUE(o.isVisible && o.isOpen);
  auto f = pc::net::parseRoomFilter(roomFilter());
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_TRUE(f.filter.matches(o.customProperties));
  // A room with another bet value must not match, which shows that the filter compares the value
  // and not just the key.
  EXPECT_FALSE(f.filter.matches({pc::net::Property{"C0", std::string("betNumber1")}}));
}

TEST(LobbyProtocolTest, EveryCallIsOnOneViewUnderItsNameWithFittingArguments) {
  // Uniqueness is by view and method together, because a name may be used on two views:
  // sendSelectdPlayerToAll takes 2 arguments in the lobby and 3 in the race.
  std::set<std::pair<int, std::string>> seen;
  for (const Call* c : kAllCalls) {
    EXPECT_TRUE(seen.insert({viewId(c->view), std::string(c->method)}).second) << c->method;
    // Compares addresses: the lookup must return this very table entry, not one that merely looks
    // alike.
    EXPECT_EQ(findCall(c->view, c->method), c);
    EXPECT_LE(c->method.size(), pc::net::kMaxMethodNameBytes);
    EXPECT_TRUE(c->target == Target::All || c->target == Target::AllBuffered) << c->method;
    EXPECT_GE(viewId(c->view), 1);
    EXPECT_LT(viewId(c->view), pc::net::kViewsPerActor);
  }
  EXPECT_EQ(findCall(View::Lobby, "Initialize"), nullptr);
  EXPECT_EQ(findCall(View::Lobby, "sendSelectdPlayerToAll")->argCount, 2);
  EXPECT_EQ(findCall(View::Race, "sendSelectdPlayerToAll")->argCount, 3);
}

TEST(LobbyProtocolTest, ArgumentShapesAreCheckedInOrder) {
  using pc::net::Args;
  struct Case {
    const Call& call;
    Args args;
    bool fits;
  };
  const Case cases[] = {
      {calls::changeScene, {std::string(kRaceSceneName), int32_t{2}}, true},
      {calls::changeScene, {int32_t{2}, std::string(kRaceSceneName)}, false},
      {calls::changeScene, {std::string(kRaceSceneName)}, false},
      {calls::sendSeedAndBotsToAllPlayer, {int32_t{7}, int32_t{94}}, true},
      {calls::sendSeedAndBotsToAllPlayer, {int32_t{7}, 94.f}, false},
      {calls::updatePlayerDistance, {int32_t{1}, 3.5f}, true},
      {calls::sendPlayerStats, {int32_t{0}, std::string("A"), 1.f}, true},
      {calls::updateLobbyUI, {}, true},
      {calls::updateLobbyUI, {int32_t{0}}, false},
  };
  // Count, order and exact type all matter: 94.f does not pass for an int32_t, and a call without
  // parameters refuses even one argument.
  for (const Case& c : cases) EXPECT_EQ(argsMatch(c.call, c.args), c.fits) << c.call.method;
}

}  // namespace
}  // namespace game::match
