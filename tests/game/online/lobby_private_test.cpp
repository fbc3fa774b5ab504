// The friends lobby: a private room made or joined through the menu, the start button, the
// characters on their mats, the match start (room closed, players handed to the race) and the
// failed joins that leave the room buttons off until back.
#include <regex>

#include "lobby_world.h"

namespace game::test {
namespace {

std::string privateRoom(int number) { return match::privateRoomName(match::roomBaseName(number)); }

pc::net::RoomOptions privateOptions(const std::string& name) {
  return match::roomOptions(name, 2, match::roomCode(), match::betValue());
}

std::vector<std::string> characterTemplates(LobbyWorld& w) {
  std::vector<std::string> out;
  if (pc::GameObject* parent = w.obj("LobbyCharacters"))
    for (pc::Transform* c : parent->transform().children())
      if (!c->gameObject()->pendingDestroy()) out.push_back(c->gameObject()->name());
  return out;
}

TEST(LobbyPrivateTest, ARoomOfTheGamesOwnShowsItsNumberAndStartsFromTwoPlayers) {
  LobbyWorld w("Alice");
  ASSERT_TRUE(w.connected);
  EXPECT_TRUE(w.interactable("FriendsPlayButton"));
  EXPECT_TRUE(w.interactable("OnlinePlayButton"));
  ASSERT_TRUE(w.createPrivate());

  const std::string room = w.client().room().name;
  ASSERT_TRUE(std::regex_match(room, std::regex("[0-9]{4}_C0_Private"))) << room;
  const int number = std::stoi(w.value("lobby.roomNumber"));
  EXPECT_GE(number, match::kRoomNumberMin);
  EXPECT_LE(number, match::kRoomNumberMax);
  EXPECT_EQ(room, privateRoom(number));
  EXPECT_EQ(w.value("online.master"), "true");
  EXPECT_FALSE(w.interactable("StartGameButton"));
  EXPECT_EQ(w.value("lobby.matNames"), "Alice");

  // A friend lists the rooms with the game's filter, finds this one and joins it.
  ScriptedPeer& bob = w.peer("Bob");
  auto list = bob.roomList(match::kLobbyName, match::roomFilter());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, room);
  ASSERT_TRUE(w.peerJoinsPrivate(bob, room, 3));
  ASSERT_TRUE(w.net.runUntil([&] { return w.interactable("StartGameButton"); }, 2));
  // Every player sees who is on which mat, in entry order (by actor number).
  EXPECT_EQ(w.value("lobby.matNames"), "Alice|Bob");
  EXPECT_EQ(bob.client().players().size(), 2u);
  // Both stand on their mats 1.5 s after the rebuild, each as the character it chose.
  w.net.runFor(1.6);
  EXPECT_EQ(characterTemplates(w), (std::vector<std::string>{"LobbyCharacter0", "LobbyCharacter3"}));
  EXPECT_EQ(w.value("lobby.characters"), "0,3");
  EXPECT_TRUE(w.obj("Mat1")->activeSelf());
  EXPECT_FALSE(w.obj("Mat2")->activeSelf());

  ASSERT_TRUE(w.click("StartGameButton"));
  ASSERT_TRUE(bob.waitFor("rpc:1:changeScene('GamePlayMultiplayer',2)", 2));
  // The room closed before the call went out: a late friend cannot get in.
  EXPECT_TRUE(bob.has("flags:open=0,visible=1"));
  ScriptedPeer& carol = w.peer("Carol");
  EXPECT_FALSE(carol.joinRoom(room));
  const match::MatchStart& ms = onlineSession(w.e).matchStart;
  ASSERT_TRUE(ms.started);
  ASSERT_EQ(ms.players.size(), 2u);
  EXPECT_EQ(ms.players[0].nickName, "Alice");
  EXPECT_EQ(ms.players[1].nickName, "Bob");
  EXPECT_EQ(ms.totalBotsCount, 2);

  // The private loading: no count shown, back off; 2.8 s later the race scene.
  EXPECT_FALSE(w.interactable("LobbyBackButton"));
  EXPECT_FALSE(w.obj("OnlinePlayersJoinText")->activeSelf());
  EXPECT_TRUE(w.net.runUntil([&] { return w.e.activeSceneName() == match::kRaceSceneName; }, 3.5));
  EXPECT_GE(w.net.now(), 2.8);
  GameManager& gm = *GameManager::instance;
  EXPECT_TRUE(gm.isMultiplayerGame);  // the private-match result check counts this race
  EXPECT_FALSE(gm.isOnlineMode);
  EXPECT_EQ(gm.botsInMultiplayer, 2);
}

TEST(LobbyPrivateTest, TypingAFriendsNumberJoinsThatRoomAndSendsTheStoredCharacter) {
  LobbyWorld w("Bob");
  w.e.profile().setInt("currentPlayer", 6);
  ScriptedPeer& alice = w.peer("Alice");
  ASSERT_TRUE(alice.createRoom(privateOptions(privateRoom(5711))));
  ScriptedPeer& other = w.peer("Other");
  ASSERT_TRUE(other.createRoom(privateOptions(privateRoom(4711))));

  ASSERT_TRUE(w.click("FriendsPlayButton"));
  w.type("RoomNumberInput", "4711");
  ASSERT_TRUE(w.click("JoinGameButton"));
  ASSERT_TRUE(w.waitLobby(LobbyState::PrivateLobby));
  EXPECT_EQ(w.client().room().name, privateRoom(4711));
  EXPECT_EQ(w.value("lobby.roomNumber"), "4711");
  EXPECT_EQ(w.value("online.master"), "false");
  ASSERT_TRUE(other.waitFor("rpc:2:updateLobbyUI()", 1));
  ASSERT_TRUE(other.waitFor("rpc:2:sendSelectdPlayerToAll(1,6)", 1));
  EXPECT_FALSE(w.interactable("StartGameButton"));  // only the master starts
}

TEST(LobbyPrivateTest, AThirdPlayerTypingTheNumberOfAFullRoomDoesNotGetIn) {
  LobbyWorld w("Carol");
  ScriptedPeer& alice = w.peer("Alice");
  ScriptedPeer& bob = w.peer("Bob");
  ASSERT_TRUE(alice.createRoom(privateOptions(privateRoom(4711))));
  ASSERT_TRUE(w.peerJoinsPrivate(bob, privateRoom(4711), 1));

  ASSERT_TRUE(w.click("FriendsPlayButton"));
  w.type("RoomNumberInput", "4711");
  ASSERT_TRUE(w.click("JoinGameButton"));
  // A full room is in no list: the game makes a private room of its own, with a fresh number.
  ASSERT_TRUE(w.waitLobby(LobbyState::PrivateLobby));
  EXPECT_NE(w.client().room().name, privateRoom(4711));
  w.net.runFor(1);
  EXPECT_EQ(alice.client().players().size(), 2u);
  EXPECT_TRUE(alice.eventsStartingWith("entered:3").empty());
}

TEST(LobbyPrivateTest, ARoomOfAnotherCodeOrARefusedJoinKeepsTheRoomButtonsOffUntilBack) {
  LobbyWorld w("Carol");
  ScriptedPeer& alice = w.peer("Alice");
  // Matches the filter and the typed number, but its second name part is not the room code.
  ASSERT_TRUE(alice.createRoom(privateOptions("4711_C7_Private")));

  ASSERT_TRUE(w.click("FriendsPlayButton"));
  w.type("RoomNumberInput", "4711");
  ASSERT_TRUE(w.click("JoinGameButton"));
  ASSERT_TRUE(w.waitLobby(LobbyState::Stuck));
  w.net.runFor(2);
  EXPECT_FALSE(w.client().inRoom());
  EXPECT_FALSE(w.interactable("NewGameButton"));
  EXPECT_FALSE(w.interactable("JoinGameButton"));

  // Back: the connection starts afresh and the buttons come back with it.
  ASSERT_TRUE(w.click("FriendsPanelBackButton"));
  ASSERT_TRUE(w.waitLobby(LobbyState::Idle));
  EXPECT_TRUE(w.interactable("NewGameButton"));
  EXPECT_TRUE(w.interactable("FriendsPlayButton"));
  EXPECT_FALSE(GameManager::instance->isMultiplayerGame);
}

TEST(LobbyPrivateTest, BackFromTheFriendsLobbyLeavesTheRoomAndReconnects) {
  LobbyWorld w("Alice");
  ASSERT_TRUE(w.createPrivate());
  ScriptedPeer& bob = w.peer("Bob");
  ASSERT_TRUE(w.peerJoinsPrivate(bob, w.client().room().name, 2));
  w.net.runFor(1.6);
  ASSERT_EQ(characterTemplates(w).size(), 2u);

  ASSERT_TRUE(w.click("LobbyBackButton"));
  ASSERT_TRUE(w.waitLobby(LobbyState::Idle));
  EXPECT_TRUE(bob.waitFor("playerLeft:1", 2));
  EXPECT_FALSE(w.obj("FriendsLobby")->activeSelf());
  w.net.runFor(0.1);
  EXPECT_TRUE(characterTemplates(w).empty());
  // No mat and no name is left on the menu's stage.
  EXPECT_EQ(w.value("lobby.matNames"), "");
  EXPECT_FALSE(w.obj("Mat0")->activeSelf());
  EXPECT_FALSE(w.obj("Mat1")->activeSelf());
  EXPECT_TRUE(w.obj("PlayButton")->activeInHierarchy());  // the main menu is back
  EXPECT_TRUE(w.interactable("FriendsPlayButton"));
}

}  // namespace
}  // namespace game::test
