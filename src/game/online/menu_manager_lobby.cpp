// MenuManager: the friends lobby and the online lobby, their remote calls, the bot rows and the
// master's countdown.
#include <algorithm>

#include "game/art/mesh_names.h"
#include "game/online/match_protocol.h"
#include "game/online/menu_manager.h"
#include "game/online/online_session.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"

namespace game {

namespace {
constexpr const char* kTag = "MenuManager";

void show(pc::GameObject* o, bool on = true) {
  if (o) o->setActive(on);
}
// Null parents and out-of-range indexes both give null, so lookups can be nested, as in
// labelOf(child(row, 1)), with one null check at the end.
pc::GameObject* child(pc::GameObject* o, int i) {
  if (!o || i < 0 || i >= o->transform().childCount()) return nullptr;
  return o->transform().getChild(i)->gameObject();
}
pc::Label* labelOf(pc::GameObject* o) { return o ? o->getComponent<pc::Label>() : nullptr; }
// The live children of `o` (rows being removed are already detached).
std::vector<pc::GameObject*> children(pc::GameObject* o) {
  // The result is a separate list, so callers may detach or destroy the objects while looping over
  // it.
  std::vector<pc::GameObject*> out;
  if (!o) return out;
  for (pc::Transform* t : o->transform().children())
    if (!t->gameObject()->pendingDestroy()) out.push_back(t->gameObject());
  return out;
}
}  // namespace

// ---- the players list ----

void MenuManager::rebuildPlayersList() {
  // Rebuilding starts every entry with character 0 and rank 0; the real values come back only
  // through the calls each player sends afterwards. Without a client the list stays empty.
  playersList.players.clear();
  pc::net::Client* c = client();
  if (!c) return;
  for (const pc::net::Player& p : c->players())
    playersList.players.push_back(PlayerDetail{p.nickName, p.actorNumber, p.actorNumber, 0, 0});
  // playerID still holds the actor number here, so this orders entries by actor and not by the
  // order the client lists them in. Entry indexes travel in the lobby calls, so clients must
  // number the same players alike.
  std::sort(playersList.players.begin(), playersList.players.end(),
            [](const PlayerDetail& a, const PlayerDetail& b) { return a.playerID < b.playerID; });
  // From here on playerID is the entry index: actors 5, 2 and 9 become entries 1, 0 and 2.
  // playerActorID keeps the actor number for sender checks.
  for (size_t i = 0; i < playersList.players.size(); ++i) playersList.players[i].playerID = static_cast<int>(i);
}

// Returns -1 without a client or while the local actor is not in the list; both Initialize methods
// then send nothing.
int MenuManager::localEntry() const {
  pc::net::Client* c = client();
  if (!c) return -1;
  for (const PlayerDetail& d : playersList.players)
    if (d.playerActorID == c->localActor()) return d.playerID;
  return -1;
}

namespace {
// The stored character, or the first one when the profile holds a number outside the roster.
int storedCharacter(pc::Engine& e) {
  int n = e.profile().getInt(PlayerPrefTag::currentPlayer);
  return n >= 0 && n < art::kPlayerCharacters ? n : 0;
}
}  // namespace

void MenuManager::Initialize() {
  // The list has to be fresh before localEntry() is asked, because the index sent below is checked
  // by receivers against their own rebuilt list.
  rebuildPlayersList();
  pc::net::Client* c = client();
  if (const int i = localEntry(); c && i >= 0)
    match::send(*c, match::calls::sendSelectdPlayerToAll_Lobby, {int32_t{i}, int32_t{storedCharacter(engine())}});
  // The delay leaves time for the other players' character calls to arrive; an entry whose call
  // has not come by then is spawned as character 0.
  invoke("spawnPlayerCharacters", kSpawnCharactersDelay);
}

void MenuManager::Initialize_LobbyBadgesForOnlineMode() {
  rebuildPlayersList();
  pc::net::Client* c = client();
  // Rank 0, used when there is no GameManager, lies below the first badge, so checkBadges shows
  // nothing for it.
  const int rank = GameManager::instance ? GameManager::instance->playerRank : 0;
  if (const int i = localEntry(); c && i >= 0)
    match::send(*c, match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
                {int32_t{i}, int32_t{storedCharacter(engine())}, int32_t{rank}});
}

// ---- the friends lobby ----

void MenuManager::updateLobbyUI() {
  pc::net::Client* c = client();
  if (!c) return;
  show(joinFriendsGameUIObject, false);
  show(lobbyUIObject);
  show(charactersObject, false);
  if (privateRoomNameText) privateRoomNameText->text = privateRoomName;
  const int count = static_cast<int>(c->players().size());
  std::vector<pc::GameObject*> mats = children(matsObject);
  // Mats are filled from the front: with two players, mats 0 and 1 are active and the rest are
  // hidden.
  for (size_t i = 0; i < mats.size(); ++i) mats[i]->setActive(static_cast<int>(i) < count);
  if (startGameButton) startGameButton->interactable = c->isMasterClient() && count > 1;
  // This must come before the name loop, which reads the playersList that Initialize rebuilds.
  Initialize();
  // Each mat says whose it is at once; the characters follow when they are spawned.
  for (size_t i = 0; i < matNameTexts.size(); ++i) {
    pc::Label* l = matNameTexts[i];
    if (!l) continue;
    const bool used = i < playersList.players.size();
    l->text = used ? playersList.players[i].playerName : std::string();
    // Unused labels are hidden as well as emptied, since matNames() picks labels by whether they
    // are active.
    l->gameObject()->setActive(used);
  }
}

std::vector<std::string> MenuManager::matNames() const {
  std::vector<std::string> out;
  for (pc::Label* l : matNameTexts)
    if (l && l->gameObject()->activeInHierarchy()) out.push_back(l->text);
  return out;
}

void MenuManager::sendSelectdPlayerToAll(int playerID, int selectedCharacterID) {
  // The index is not checked here. handleLobbyCall has already matched it to the sender's entry,
  // and another caller must ensure the same.
  playersList.players[static_cast<size_t>(playerID)].characterNumber = selectedCharacterID;
}

void MenuManager::clearMulltiplayerParent() {
  for (pc::GameObject* g : children(multiplayerObjectsParent)) engine().destroy(g);
}

void MenuManager::spawnPlayerCharacters() {
  // Clearing comes before the state test, so a delayed call that fires after the lobby was left
  // still removes the old characters and spawns none.
  clearMulltiplayerParent();
  if (state_ != LobbyState::PrivateLobby || !multiplayerObjectsParent) return;
  for (const PlayerDetail& d : playersList.players) {
    const int n = d.characterNumber;
    // The entry index picks the spot, just as it picks the mat and name label in updateLobbyUI, so
    // the three stay aligned.
    pc::GameObject* spot = child(charactersMultiplayerObjectPosition, d.playerID);
    // An entry without a matching prefab or spot is skipped, and the others still spawn.
    if (n < 0 || n >= static_cast<int>(multiplayerObjects.size()) || !spot) continue;
    const pc::Prefab& p = multiplayerObjects[static_cast<size_t>(n)];
    tempObject = engine().instantiate(p, spot->transform().position(), spot->transform().rotation(),
                                      &multiplayerObjectsParent->transform());
  }
}

// ---- the online lobby ----

pc::GameObject* MenuManager::addNameRow(const std::string& number, const std::string& name) {
  if (!namesPanelObject || !lobbyNameUIObject) return nullptr;
  tempNameObject = engine().instantiate(lobbyNameUIObject, {}, {}, &namesPanelObject->transform());
  if (!tempNameObject) return nullptr;
  tempNameObject->transform().setLocalScale({1, 1, 1});
  // Row layout that the other methods rely on: child 0 is the number label, child 1 the name label
  // and child 3 the badge holder.
  if (pc::Label* l = labelOf(child(tempNameObject, 0))) l->text = number;
  if (pc::Label* l = labelOf(child(tempNameObject, 1))) l->text = name;
  return tempNameObject;
}

void MenuManager::clearNameRows() {
  for (pc::GameObject* row : children(namesPanelObject)) {
    row->setActive(false);
    // Detaching takes the row out of the panel at once, without waiting for the destroy, so rows
    // added straight afterwards are not mixed with old ones in children().
    row->transform().setParent(nullptr, false);
    engine().destroy(row);
  }
}

std::vector<std::string> MenuManager::lobbyRowTexts() const {
  std::vector<std::string> out;
  for (pc::GameObject* row : children(namesPanelObject)) {
    pc::Label* number = labelOf(child(row, 0));
    pc::Label* name = labelOf(child(row, 1));
    out.push_back((number ? number->text : std::string()) + " " + (name ? name->text : std::string()));
  }
  return out;
}

void MenuManager::updateLobbyOnlineModeUI() {
  pc::net::Client* c = client();
  if (!c) return;
  // A bot routine still running from an earlier update would go on adding rows and advancing
  // tempPlayerNumber in the middle of the new list, so it is stopped before anything is cleared.
  stopCoroutine("initializeBots");
  tempPlayerNumber = 1;
  show(charactersObject, false);
  show(lobbyUIOnlineModeObject);
  clearNameRows();
  for (const pc::net::Player& p : c->players()) {
    addNameRow(std::to_string(tempPlayerNumber) + ".", p.nickName);
    ++tempPlayerNumber;
  }
  Initialize_LobbyBadgesForOnlineMode();
  // Bots continue the players' numbering: with two players and three bots, the bots take rows 3 to
  // 5. Each update starts them again from the first bot.
  startCoroutine("initializeBots", initializeBots());
}

void MenuManager::sendSeedAndBotsToAllPlayer(int tempSeed, int tempBotsNumber) {
  // Once this is set, handleLobbyCall no longer accepts a seed from a sender who has left the
  // room.
  seedReceived_ = true;
  masterSeed = tempSeed;
  masterNumberOfBots = tempBotsNumber;
  if (GameManager* gm = GameManager::instance) {
    gm->nameSeedOnlineMode = tempSeed;
    gm->botsOnlineModeCount = tempBotsNumber;
  }
}

void MenuManager::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode(int playerID, int selectedCharacterID,
                                                                  int tempRankNumber) {
  // As in the friends lobby, the index must already have been checked by the caller.
  PlayerDetail& d = playersList.players[static_cast<size_t>(playerID)];
  d.characterNumber = selectedCharacterID;
  d.playerRankLobby = tempRankNumber;
  checkBadges();
}

void MenuManager::checkBadges() {
  std::vector<pc::GameObject*> rows = children(namesPanelObject);
  for (const PlayerDetail& d : playersList.players) {
    if (d.playerRankLobby < 1 || d.playerRankLobby > kBadgeCount) continue;
    // Rows are matched by their name text because their order differs from the entries': rows
    // follow the client's player order, entries the actor order.
    for (pc::GameObject* row : rows) {
      pc::Label* name = labelOf(child(row, 1));
      if (!name || name->text != d.playerName) continue;
      pc::GameObject* holder = child(row, 3);
      show(holder);
      // Ranks count from 1 and children from 0, so rank 3 turns on child 2 of the holder.
      show(child(holder, d.playerRankLobby - 1));
    }
  }
}

pc::Routine MenuManager::initializeBots() {
  pc::Random& rnd = engine().random();
  // Names and waits below are drawn in turn from this one seeded generator, so adding, removing or
  // reordering a draw changes the names that follow it.
  rnd.setSeed(static_cast<uint32_t>(masterSeed));
  for (int i = 0; i < masterNumberOfBots; ++i) {
    const int pick = rnd.range(0, static_cast<int>(playerNames.size()) - 1);
    addNameRow(std::to_string(tempPlayerNumber) + ".",
               playerNames.empty() ? std::string() : playerNames[static_cast<size_t>(pick)]);
    ++tempPlayerNumber;
    co_await pc::waitForSeconds(rnd.range(kBotRowMinWait, kBotRowMaxWait));
  }
}

void MenuManager::startCountDown() { startCoroutine("countDownRoutine", countDownRoutine()); }

// Counts down from whatever countDownTimer holds and does not reset it. From 30, the label shows
// 29 at once and 0 after 29 seconds; the match starts one second later, on the pass that finds the
// timer at 0.
pc::Routine MenuManager::countDownRoutine() {
  isGameLoading = true;
  if (countDownTimerText) show(countDownTimerText->gameObject());
  for (;;) {
    if (countDownTimer <= 0) {
      OnStartGameOnlineModeButton();
      co_return;
    }
    --countDownTimer;
    if (countDownTimerText) countDownTimerText->text = std::to_string(countDownTimer);
    co_await pc::waitForSeconds(1.f);
  }
}

// ---- received calls ----

void MenuManager::handleLobbyCall(const pc::net::RpcCall& call) {
  pc::net::Client* c = client();
  if (!c) return;
  // The result points into the protocol table, which is why the branches below compare addresses
  // and not method names.
  const match::Call* spec = match::findCall(match::View::Lobby, call.method);
  auto drop = [&](const std::string& why) {
    engine().log().warn(kTag, "dropped " + call.method + " from actor " + std::to_string(call.sender) + ": " + why);
  };
  // The shape is checked first because the intArg calls below read arguments by position.
  if (!spec || !match::argsMatch(*spec, call.args)) return drop("not a lobby call of that shape");

  // The entry a call names must be the sender's own, in this client's current list.
  auto ownEntry = [&](int index) {
    // The index comes from the network and is used to subscript the list on the next check, so the
    // range test has to come first.
    if (index < 0 || index >= static_cast<int>(playersList.players.size())) {
      drop("entry " + std::to_string(index) + " is not in the list");
      return false;
    }
    if (playersList.players[static_cast<size_t>(index)].playerActorID != call.sender) {
      drop("entry " + std::to_string(index) + " is not the sender's");
      return false;
    }
    return true;
  };
  auto character = [&](int n) {
    if (n >= 0 && n < art::kPlayerCharacters) return true;
    drop("character " + std::to_string(n) + " is not in the roster");
    return false;
  };

  if (spec == &match::calls::updateLobbyUI) {
    // A call for a lobby this client is not in is ignored without a log line; drop() is kept for
    // calls that break the rules.
    if (state_ == LobbyState::PrivateLobby) updateLobbyUI();
  } else if (spec == &match::calls::updateLobbyOnlineModeUI) {
    if (state_ == LobbyState::OnlineLobby) updateLobbyOnlineModeUI();
  } else if (spec == &match::calls::sendSeedAndBotsToAllPlayer) {
    // The current master's, or the departed creator's replayed to a later joiner (it was the
    // master when it sent it: the first seed of a room is the creator's).
    const bool departed = c->player(call.sender) == nullptr;
    // A sender missing from the player list passes only while no seed has been taken in this room;
    // after that, only the current master's seed counts.
    if (!match::fromMaster(*c, call) && !(departed && !seedReceived_)) return drop("not from the master");
    const int s = match::intArg(call, 0), b = match::intArg(call, 1);
    if (s < match::kSeedMin || s > match::kSeedMax) return drop("seed " + std::to_string(s) + " out of range");
    if (b < match::kOnlineBotsMin || b > match::kOnlineBotsMax)
      return drop("bot count " + std::to_string(b) + " out of range");
    if (state_ == LobbyState::OnlineLobby) sendSeedAndBotsToAllPlayer(s, b);
  } else if (spec == &match::calls::sendSelectdPlayerToAll_Lobby) {
    const int i = match::intArg(call, 0), n = match::intArg(call, 1);
    // Order matters: the state test comes first so that a late call stays silent, then ownEntry
    // and character each log their own reason for refusing.
    if (state_ == LobbyState::PrivateLobby && ownEntry(i) && character(n)) sendSelectdPlayerToAll(i, n);
  } else if (spec == &match::calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode) {
    // The rank is passed on without a range check, since checkBadges skips ranks outside 1 to
    // kBadgeCount.
    const int i = match::intArg(call, 0), n = match::intArg(call, 1), r = match::intArg(call, 2);
    if (state_ == LobbyState::OnlineLobby && ownEntry(i) && character(n))
      sendSelectdPlayerToAll_LobbyBadgesForOnlineMode(i, n, r);
  }
}

}  // namespace game
