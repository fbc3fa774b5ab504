// MenuManager: the connection's buttons, room requests, the room list and the notifications.
// The two lobby screens and their calls are in menu_manager_lobby.cpp.
#include "game/online/menu_manager.h"

#include "game/online/match_protocol.h"
#include "game/online/online_session.h"
#include "game/progression/achievement_check.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

MenuManager* MenuManager::instance = nullptr;

namespace {
constexpr const char* kTag = "MenuManager";
constexpr int kOnlineAchievement = 14;  // joined a random online match

void buttonSound() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
}
// Scene references may be unset, so a null object is skipped here, as null buttons are in
// setButtons.
void show(pc::GameObject* o, bool on = true) {
  if (o) o->setActive(on);
}
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
}  // namespace

MenuManager::MenuManager() : _defaultLobby{match::kLobbyName, match::kLobbyType} {
  exposeField("playButton", playButton);
  exposeField("onlineModeButton", onlineModeButton);
  exposeField("newGameButton", newGameButton);
  exposeField("joinGameButton", joinGameButton);
  exposeField("onlineGameButton", onlineGameButton);
  exposeField("offlineButton", offlineButton);
  exposeField("startGameButton", startGameButton);
  exposeField("backButton", backButton);
  exposeField("startGameOnlineModeButton", startGameOnlineModeButton);
  exposeField("joinFriendsGameUIObject", joinFriendsGameUIObject);
  exposeField("lobbyUIObject", lobbyUIObject);
  exposeField("lobbyUIOnlineModeObject", lobbyUIOnlineModeObject);
  exposeField("charactersObject", charactersObject);
  exposeField("matsObject", matsObject);
  exposeField("multiplayerObjectsParent", multiplayerObjectsParent);
  exposeField("namesPanelObject", namesPanelObject);
  exposeField("privateRoomNameText", privateRoomNameText);
  exposeField("countDownTimerText", countDownTimerText);
  registerMethod("spawnPlayerCharacters", [this] { spawnPlayerCharacters(); });
  registerMethod("OnStartGameOnlineModeButton", [this] { OnStartGameOnlineModeButton(); });
}

// Null while there is no session, so callers check the result before each use instead of keeping
// the pointer.
pc::net::Client* MenuManager::client() const {
  OnlineSession* s = existingOnlineSession(engine());
  return s ? &s->client() : nullptr;
}

// The result tells a handler whether to go on: a second Connected in Idle yields Idle again, so
// this returns false and the handler stops. Back is the exception and counts as accepted even when
// the state stays the same, as it does from Offline.
bool MenuManager::move(LobbyEvent e) {
  LobbyState next = nextLobbyState(state_, e);
  if (next == state_ && e != LobbyEvent::Back) return false;
  state_ = next;
  return true;
}

void MenuManager::setButtons(std::initializer_list<pc::Button*> buttons, bool interactable) {
  for (pc::Button* b : buttons)
    if (b) b->interactable = interactable;
}

void MenuManager::awake() {
  // A second manager destroys its own object and returns before it sets up anything below. An
  // instance that is no longer alive does not count, so a new menu can replace it.
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
  onlineMode = false;
  isGameLoading = false;
  countDownTimer = kCountDownSeconds;

  OnlineSession& session = onlineSession(engine());
  pc::net::Client& c = session.client();
  // These lambdas capture this object, while the client belongs to the session. Each callback set
  // here therefore needs its matching reset in onDestroy, or the client could call into a
  // destroyed menu.
  c.callbacks.connected = [this] { onConnectedToMaster(); };
  c.callbacks.connectFailed = [this](const std::string& why) {
    engine().log().info(kTag, "could not connect to the room service: " + why);
    onConnectionLost();
  };
  c.callbacks.disconnected = [this](pc::net::DropReason why) {
    engine().log().info(kTag, std::string("disconnected from the room service: ") + pc::net::dropReasonName(why));
    onConnectionLost();
  };
  c.callbacks.roomList = [this](const std::vector<pc::net::RoomListEntry>& rooms) { onRoomListUpdate(rooms); };
  c.callbacks.roomListFailed = [this](const std::string& why) {
    engine().log().info(kTag, "room list refused: " + why);
    onRoomRequestFailed();
  };
  c.callbacks.joinedRoom = [this] { onJoinedRoom(); };
  c.callbacks.createRoomFailed = [this](pc::net::JoinError, const std::string&) { onRoomRequestFailed(); };
  c.callbacks.joinRoomFailed = [this](pc::net::JoinError, const std::string&) { onRoomRequestFailed(); };
  c.callbacks.playerLeft = [this](const pc::net::Player& p) { onPlayerLeftRoom(p); };
  c.callbacks.masterClientSwitched = [this](const pc::net::Player& p) { onMasterClientSwitched(p); };
  c.setViewHandler(match::viewId(match::View::Lobby), [this](const pc::net::RpcCall& call) { handleLobbyCall(call); });

  // The session can already be connecting or connected when the menu wakes. Connecting must be
  // copied because move accepts Connected from that state alone; for a session already connected
  // the flow starts directly in Idle.
  switch (session.state()) {
    case ConnectionState::Connecting: state_ = LobbyState::Connecting; break;
    case ConnectionState::Connected: state_ = LobbyState::Idle; break;
    default: state_ = LobbyState::Offline; break;
  }
}

void MenuManager::start() {
  // Covers a menu that woke with the connection already made. Otherwise onConnectedToMaster turns
  // the same four buttons on when the connection arrives.
  if (state_ == LobbyState::Idle) setButtons({playButton, onlineModeButton, newGameButton, joinGameButton}, true);
}

void MenuManager::onDestroy() {
  if (instance == this) instance = nullptr;
  OnlineSession* s = existingOnlineSession(engine());
  if (!s) return;
  pc::net::Client& c = s->client();
  c.callbacks.connected = nullptr;
  c.callbacks.connectFailed = nullptr;
  c.callbacks.disconnected = nullptr;
  c.callbacks.roomList = nullptr;
  c.callbacks.roomListFailed = nullptr;
  c.callbacks.joinedRoom = nullptr;
  c.callbacks.createRoomFailed = nullptr;
  c.callbacks.joinRoomFailed = nullptr;
  c.callbacks.playerLeft = nullptr;
  c.callbacks.masterClientSwitched = nullptr;
  c.removeViewHandler(match::viewId(match::View::Lobby));
}

// ---- connection ----

void MenuManager::onConnecting() { move(LobbyEvent::Connect); }

void MenuManager::onConnectedToMaster() {
  // The state moves first, so a repeated or late notification neither joins the lobby again nor
  // turns buttons on.
  if (!move(LobbyEvent::Connected)) return;
  if (pc::net::Client* c = client()) c->joinLobby(_defaultLobby.name, _defaultLobby.type);
  setButtons({playButton, onlineModeButton, newGameButton, joinGameButton}, true);
}

void MenuManager::onConnectionLost() {
  // Refused when the flow is already Offline, and also in Loading, so a drop during the change to
  // the race leaves the menu's buttons alone.
  if (!move(LobbyEvent::ConnectionLost)) return;
  // The online buttons stay off until a connection is made again (back, or the next menu).
  setButtons({playButton, onlineModeButton, onlineGameButton}, false);
}

void MenuManager::onPlayButton() {
  buttonSound();
  show(joinFriendsGameUIObject);
}

// ---- entering a room ----

void MenuManager::joinRandomRoom() {
  pc::net::Client* c = client();
  // Requiring Idle makes a second press harmless: the first one has already moved the state to
  // WaitingForRoomList.
  if (!c || state_ != LobbyState::Idle) return;
  unlockAchievement(engine().profile(), kOnlineAchievement);
  setButtons({playButton, onlineGameButton, offlineButton, newGameButton, joinGameButton}, false);
  // Must be set before the list is asked for, because onRoomListUpdate and onJoinedRoom choose
  // between the online and the private path by this flag.
  onlineMode = true;
  if (GameManager* gm = GameManager::instance) {
    gm->isOnlineMode = true;
    gm->isMultiplayerGame = true;
  }
  c->setNickName(engine().profile().getString(PlayerPrefTag::playerName));
  ROOM_CODE = match::roomCode();
  askRoomList();
}

void MenuManager::createOrJoinBetRoom(pc::InputField* field) {
  if (!client() || state_ != LobbyState::Idle) return;
  setButtons({newGameButton, joinGameButton}, false);
  // The typed text is kept as the search key for onRoomListUpdate. A missing field counts as
  // empty, and empty means a new room without asking for the list.
  privateRoomName = field ? field->text() : std::string();
  if (privateRoomName.empty()) {
    createNewRoom();
  } else {
    // Set before the request because onRoomListUpdate compares the code part of a found name,
    // "C0", with it.
    ROOM_CODE = match::roomCode();
    askRoomList();
  }
}

void MenuManager::askRoomList() {
  pc::net::Client* c = client();
  // The state moves before the request goes out, since onRoomListUpdate drops a list that arrives
  // in any state but WaitingForRoomList.
  if (!c || !move(LobbyEvent::AskRoomList)) return;
  c->getRoomList(_defaultLobby.name, match::roomFilter());
}

void MenuManager::createNewRoom() {
  ROOM_CODE = match::roomCode();
  // A draw of 4711 gives the base name "4711_C0", which CreateRoom turns into "4711_C0_Private".
  // If the service refuses the room, createRoomFailed leads to Stuck.
  const int number = engine().random().range(match::kRoomNumberMin, match::kRoomNumberMax);
  CreateRoom(match::roomBaseName(number), match::betValue());
}

void MenuManager::createNewOnlineModeRoom() {
  ROOM_CODE = match::roomCode();
  const int number = engine().random().range(match::kRoomNumberMin, match::kRoomNumberMax);
  CreateRoomOnlineMode(match::roomBaseName(number), match::betValue());
}

// Despite its name, strRoomCode is the property's value, "betNumber0"; the key is the member
// ROOM_CODE, "C0". The caller must set that member first, and the pair must agree with
// match::roomFilter or the room will not show up in later lists.
void MenuManager::CreateRoom(const std::string& strName, const std::string& strRoomCode) {
  pc::net::Client* c = client();
  if (!c || !move(LobbyEvent::CreateRoom)) return;
  // A player count of 0 is clamped up to the minimum, so the room is created for 2 players.
  c->createRoom(
      match::roomOptions(match::privateRoomName(strName), match::maxPlayersPrivate(0), ROOM_CODE, strRoomCode));
  // Keeps the part before the first underscore: "4711_C0" becomes "4711".
  privateRoomName = strName.substr(0, strName.find('_'));
}

void MenuManager::CreateRoomOnlineMode(const std::string& strName, const std::string& strRoomCode) {
  pc::net::Client* c = client();
  if (!c || !move(LobbyEvent::CreateRoom)) return;
  // The limit is 2 players here too, since 0 is clamped into 2..5. Only the name's suffix tells
  // this room from a private one, as both modes store the same property.
  c->createRoom(match::roomOptions(match::onlineRoomName(strName), match::maxPlayersOnline(0), ROOM_CODE, strRoomCode));
  privateRoomName = strName.substr(0, strName.find('_'));
}

void MenuManager::onRoomListUpdate(const std::vector<pc::net::RoomListEntry>& rooms) {
  if (state_ != LobbyState::WaitingForRoomList) return;  // an answer to a request given up on
  pc::net::Client* c = client();
  if (!c) return;
  if (onlineMode) {
    // The filter returns rooms of both modes, so the name's marker decides. The first online room
    // is taken, and a new one is created when there is none.
    for (const pc::net::RoomListEntry& r : rooms)
      if (contains(r.name, match::kOnlineMarker)) {
        move(LobbyEvent::JoinRoom);
        c->joinRoom(r.name);
        return;
      }
    createNewOnlineModeRoom();
    return;
  }
  // The typed text may stand anywhere in the name, and the first private room containing it
  // settles the outcome. For "47", a listed "1047_C0_Private" is chosen ahead of a later
  // "4711_C0_Private".
  for (const pc::net::RoomListEntry& r : rooms) {
    if (!contains(r.name, privateRoomName) || !contains(r.name, match::kPrivateMarker)) continue;
    // "4711_C0_Private": join only a room of this room code.
    const size_t first = r.name.find('_');
    // In "4711_C0_Private" the underscores are at 4 and 7, so the part is substr(5, 2), "C0". A
    // name without underscores gives an empty part, which does not equal the code. With a single
    // underscore the length is huge and substr stops at the end of the name.
    const size_t second = first == std::string::npos ? first : r.name.find('_', first + 1);
    const std::string part = first == std::string::npos ? std::string() : r.name.substr(first + 1, second - first - 1);
    if (part == ROOM_CODE) {
      move(LobbyEvent::JoinRoom);
      c->joinRoom(r.name);
    } else {
      // A room with the typed number but another code ends in Stuck: no further entry is tried and
      // no room is created in its place.
      move(LobbyEvent::NoFit);
    }
    return;
  }
  // Nothing matched, so a room is created under a freshly drawn number, not the typed one;
  // CreateRoom then overwrites privateRoomName with it.
  createNewRoom();
}

void MenuManager::onRoomRequestFailed() {
  // The room buttons stay off until the player goes back.
  move(LobbyEvent::RoomRequestFailed);
}

void MenuManager::onJoinedRoom() {
  pc::net::Client* c = client();
  if (!c) return;
  // Accepted only from Creating or Joining, so a join that completes after the player went back
  // sends nothing.
  if (!move(onlineMode ? LobbyEvent::JoinedOnline : LobbyEvent::JoinedPrivate)) return;
  seedReceived_ = false;
  // The number of the room actually joined (a typed "47" may have joined 4711).
  const std::string& name = c->room().name;
  privateRoomName = name.substr(0, name.find('_'));
  if (!onlineMode) {
    match::send(*c, match::calls::updateLobbyUI);
    return;
  }
  // Only the master draws the seed (0..499) and the bot count (92..96), so that the room shares
  // one set of values. The buffered target also delivers them to players who join later.
  if (c->isMasterClient()) {
    pc::Random& rnd = engine().random();
    seed = rnd.range(match::kSeedMin, match::kSeedMax);
    randomBots = rnd.range(match::kOnlineBotsMin, match::kOnlineBotsMax);
    match::send(*c, match::calls::sendSeedAndBotsToAllPlayer, {int32_t{seed}, int32_t{randomBots}});
    countDownTimer = kCountDownSeconds;
    startCountDown();
  }
  // Sent by every joining client, master or not. On the master it follows the seed call, whose
  // handler has by then already run locally inside send.
  match::send(*c, match::calls::updateLobbyOnlineModeUI);
}

void MenuManager::onPlayerLeftRoom(const pc::net::Player&) {
  pc::net::Client* c = client();
  if (!c) return;
  if (state_ == LobbyState::OnlineLobby) {
    match::send(*c, match::calls::updateLobbyOnlineModeUI);
    // The master restarts the countdown from its full length after a departure, but not once the
    // match is loading.
    if (c->isMasterClient() && !isGameLoading) {
      countDownTimer = kCountDownSeconds;
      startCountDown();
    }
  } else if (state_ == LobbyState::PrivateLobby) {
    match::send(*c, match::calls::updateLobbyUI);
  } else {
    return;
  }
  engine().log().info(kTag, "plyer lefft");
}

void MenuManager::onMasterClientSwitched(const pc::net::Player&) {
  pc::net::Client* c = client();
  if (!c || !c->isMasterClient()) return;
  // The leave came first and rebuilt the lobby under the old master: the new one takes over.
  if (state_ == LobbyState::OnlineLobby && !isGameLoading) {
    countDownTimer = kCountDownSeconds;
    startCountDown();
  } else if (state_ == LobbyState::PrivateLobby && startGameButton) {
    // The same minimum of two players that OnStartGameButton checks: if the master leaves a room
    // of two, one player remains and the button goes off.
    startGameButton->interactable = c->players().size() > 1;
  }
}

void MenuManager::onChangeScene() {
  move(LobbyEvent::ChangeScene);
  // The routines are stopped whether or not the state accepted the event, so no countdown runs on
  // into the scene change.
  stopCoroutine("countDownRoutine");
  stopCoroutine("initializeBots");
}

// ---- starting the match ----

void MenuManager::OnStartGameButton() {
  pc::net::Client* c = client();
  if (!c || state_ != LobbyState::PrivateLobby || !c->isMasterClient() || c->players().size() < 2) return;
  // Everything up to the send must come first: changeScene goes to all, so its handler runs on
  // this client inside match::send. Turning the buttons off also blocks a second press.
  setButtons({startGameButton, backButton}, false);
  buttonSound();
  // Nobody joins a match that has begun: a late joiner would wait in the lobby for ever.
  c->setRoomOpen(false);
  match::send(*c, match::calls::changeScene, {std::string(match::kRaceSceneName), int32_t{match::kPrivateBots}});
}

void MenuManager::OnStartGameOnlineModeButton() {
  pc::net::Client* c = client();
  if (!c || state_ != LobbyState::OnlineLobby || !c->isMasterClient()) return;
  setButtons({startGameOnlineModeButton}, false);
  buttonSound();
  c->setRoomOpen(false);
  // The online count includes the humans, unlike the private match, which sends just its 2 bots.
  // With 90 bots and 3 players, 93 is sent.
  const int total = masterNumberOfBots + static_cast<int>(c->players().size());
  match::send(*c, match::calls::changeScene, {std::string(match::kRaceSceneName), int32_t{total}});
}

// ---- going back ----

void MenuManager::leaveLobby(bool online) {
  isGameLoading = false;
  setButtons({offlineButton}, true);
  if (countDownTimerText) show(countDownTimerText->gameObject(), false);
  show(charactersObject);
  stopCoroutine("countDownRoutine");
  stopCoroutine("initializeBots");
  setButtons({playButton, onlineModeButton}, false);
  OnlineSession& session = onlineSession(engine());
  // The order matters: disconnect, then Back to reach Offline, and only then connect, because the
  // Connect event is accepted from Offline alone.
  session.disconnect();
  move(LobbyEvent::Back);
  show(lobbyUIObject, false);
  show(lobbyUIOnlineModeObject, false);
  // The stage goes back to the menu's own character: no mats, no names left standing.
  if (matsObject)
    for (pc::Transform* t : matsObject->transform().children()) t->gameObject()->setActive(false);
  for (pc::Label* l : matNameTexts)
    if (l) l->gameObject()->setActive(false);
  // The friends flow does not set these two flags, so only the online way back resets them;
  // isMultiplayerGame is cleared for both.
  if (online) {
    onlineMode = false;
    if (GameManager* gm = GameManager::instance) gm->isOnlineMode = false;
  }
  if (GameManager* gm = GameManager::instance) gm->isMultiplayerGame = false;
  playersList.players.clear();
  // Connect again with the stored settings: the buttons come back with the connection.
  session.connect();
  // Follows the session only if it really began connecting. Otherwise the flow remains Offline and
  // the buttons switched off above stay off.
  if (session.state() == ConnectionState::Connecting) move(LobbyEvent::Connect);
}

void MenuManager::onBackButton() { leaveLobby(true); }

// In Idle, Connecting or Offline this does nothing, so a connection with no request pending is
// kept instead of being dropped and made again.
void MenuManager::onFriendsPanelBackButton() {
  // A request still open or refused keeps the room buttons off: going back starts afresh.
  if (state_ == LobbyState::WaitingForRoomList || state_ == LobbyState::Creating || state_ == LobbyState::Joining ||
      state_ == LobbyState::Stuck)
    leaveLobby(false);
}

void MenuManager::onBackButtonPlayWithFriends() {
  clearMulltiplayerParent();
  leaveLobby(false);
}

}  // namespace game
