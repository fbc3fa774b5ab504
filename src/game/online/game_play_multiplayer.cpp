/*
 * Keeps an online race's list of entries and brings all clients to a common start. The master's
 * seeds arrive as Initialize, which builds the human entries; the boot states then wait for each
 * character choice, create the chickens, add the seeded bots and wait for each playerSpawned
 * before the countdown. Calls enter through handleRpc, which checks them before a handler touches
 * the list, and without a room sendRace feeds the same path directly. Humans come first in the
 * list and bots after them, and calls name an entry by its index, so clients must build the list
 * in the same order.
 */
#include "game/online/game_play_multiplayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/online/match_protocol.h"
#include "game/online/mp_match.h"
#include "game/online/mp_ui_manager.h"
#include "game/online/player_multiplayer.h"
#include "game/race/character_ai.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"
#include "game/shell/player_pref_tag.h"

namespace game {

GamePlayMultiplayer* GamePlayMultiplayer::instance = nullptr;

namespace {
constexpr const char* kTag = "GamePlayMultiplayer";
GameManager* gm() { return GameManager::instance; }
pc::Vec3 fromNet(const pc::net::NetVec3& v) { return {v.x, v.y, v.z}; }
pc::Quat fromNet(const pc::net::NetQuat& q) { return {q.x, q.y, q.z, q.w}; }
pc::net::NetVec3 toNet(pc::Vec3 v) { return {v.x, v.y, v.z}; }
pc::net::NetQuat toNet(pc::Quat q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

// ------------------------------------------------------------------ life

void GamePlayMultiplayer::awake() {
  // A second copy destroys itself before it registers or hooks anything, so the client's callbacks
  // stay with the first.
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
  playersInGame = 0;
  isStaticDeath = false;
  // This scene is only ever the online race: its bots and roads run the multiplayer rules.
  if (gm()) gm()->isMultiplayerGame = true;
  // Registered by name because spawnPlayerCharacters reaches it through a delayed invoke().
  registerMethod("getAllPlayersObject", [this] { getAllPlayersObject(); });
  registerMethod("setPlayerStatsOverall", [this] { startCoroutine("setPlayerStatsOverall", setPlayerStatsOverall()); });
  registerMethod("showGameOver", [this] { showGameOver(); });
  exposeField("cameraObject", cameraObject);
  hookClient();
}

void GamePlayMultiplayer::onDestroy() {
  unhookClient();
  // A duplicate destroyed from awake() must not clear the pointer to the one still in use.
  if (instance == this) instance = nullptr;
}

void GamePlayMultiplayer::hookClient() {
  client_ = mpClient(engine());
  if (!client_) return;
  client_->setPlacementRate(placementRate);
  client_->setSmoothingDelay(smoothingDelay);
  // The callbacks hold this Ref and test it on each call. A bare this could dangle, since the
  // client may outlive the scene's object.
  pc::Ref<GamePlayMultiplayer> self(this);
  // raceViewId can still be 0 here, because start() fills it in later. unhookClient() works the id
  // out in the same way, so that it removes this same handler.
  client_->setViewHandler(raceViewId ? raceViewId : match::viewId(match::View::Race),
                          [self](const pc::net::RpcCall& c) {
                            if (auto* me = self.get()) me->handleRpc(c);
                          });
  client_->callbacks.objectCreated = [self](const pc::net::NetObject& o) {
    if (auto* me = self.get()) me->onObjectCreated(o);
  };
  client_->callbacks.objectRemoved = [self](int32_t viewId) {
    if (auto* me = self.get()) me->onObjectRemoved(viewId);
  };
  client_->callbacks.playerLeft = [self](const pc::net::Player& p) {
    if (auto* me = self.get()) me->onPlayerLeftRoom(p.actorNumber);
  };
  client_->callbacks.masterClientSwitched = [self](const pc::net::Player&) {
    if (auto* me = self.get()) me->onMasterSwitched();
  };
}

void GamePlayMultiplayer::unhookClient() {
  // client_ is null for a duplicate that never hooked. If the engine now has another client, the
  // stored pointer may be stale and is not used.
  if (!client_ || mpClient(engine()) != client_) return;
  client_->removeViewHandler(raceViewId ? raceViewId : match::viewId(match::View::Race));
  client_->callbacks.objectCreated = nullptr;
  client_->callbacks.objectRemoved = nullptr;
  client_->callbacks.playerLeft = nullptr;
  client_->callbacks.masterClientSwitched = nullptr;
  client_ = nullptr;
}

void GamePlayMultiplayer::start() {
  // Again here: a GameManager that starts in this same frame writes its launch defaults first.
  if (gm()) gm()->isMultiplayerGame = true;
  if (!raceViewId) raceViewId = match::viewId(match::View::Race);
  playersDistances.clear();
  lastProgressAt_ = engine().time().time();
  bootState_ = BootState::WaitingForInitialize;
  // Without a room this client plays the master's part; in a room the others wait for the master's
  // seeds. The boot state must be set before this, because without a room Initialize runs inside
  // this call and its event counts only in WaitingForInitialize.
  if (!client_ || !client_->inRoom() || client_->isMasterClient()) sendInitialize();
}

void GamePlayMultiplayer::sendInitialize() {
  // start(), a timeout and a change of master can each lead here. The first flag stops a second
  // sending, and the other stops a new master from replacing seeds that have already arrived.
  if (initializeSent_ || initialized_) return;
  initializeSent_ = true;
  auto& rnd = engine().random();
  // The same bounds are checked in handleRpc, which drops an Initialize with a seed outside them.
  // The race itself runs on the copies that Initialize stores, not on these fields.
  randomSeed1 = rnd.range(minSeed, maxSeed);
  randomSeed2 = rnd.range(minSeed, maxSeed);
  randomSeed3 = rnd.range(minSeed, maxSeed);
  sendRace("Initialize", {randomSeed1, randomSeed2, randomSeed3}, true);
}

void GamePlayMultiplayer::update() {
  // A lost connection hears no more of the others: they count as left, so the race can end.
  bool inRoom = client_ && client_->inRoom();
  // True only in the frame of the loss, since wasInRoom_ is updated below. Before Initialize there
  // are no entries to mark.
  if (wasInRoom_ && !inRoom && initialized_) {
    engine().log().warn(kTag, "connection to the room lost: the other players count as left");
    for (int n = 0; n < actualMultiplayersCount; ++n)
      if (n != localEntry_) markLeft(n);
    // The loss can come in either waiting state or during the race, so all the checks are made;
    // the two boot checks return at once outside their own state.
    checkCharactersComplete();
    checkSpawnedComplete();
    checkCompleteGameOver();
  }
  wasInRoom_ = inRoom;
  // Polled each frame. If isGameStart is set before the countdown state is reached, the event
  // changes nothing and is raised again in the next frame.
  if (bootState_ != BootState::Racing && isGameStart) onBootEvent(BootEvent::GameStarted);
  // The < relies on BootState declaring its values in the order in which the boot passes through
  // them.
  if (bootState_ < BootState::CountingDown && engine().time().time() - lastProgressAt_ > bootstrapTimeout)
    onBootEvent(BootEvent::Timeout);
  if (hudDirty_) {
    hudDirty_ = false;
    showPlayerPositionOnUI();
  }
}

// ------------------------------------------------------------------ the bootstrap's states

void GamePlayMultiplayer::progress() { lastProgressAt_ = engine().time().time(); }

// Each event except Timeout acts only in the one state it belongs to, so a late or repeated event
// changes nothing. A check made in a case can raise the next event inside the same call, which is
// why bootState_ is set before anything else runs.
void GamePlayMultiplayer::onBootEvent(BootEvent e) {
  using S = BootState;
  using E = BootEvent;
  switch (e) {
    case E::Initialized:
      if (bootState_ == S::WaitingForInitialize) {
        bootState_ = S::WaitingForCharacters;
        progress();
        // Initialize may already have marked entries as left, and markLeft raises no event itself,
        // so the check has to be made on entering the state.
        checkCharactersComplete();
      }
      break;
    case E::CharactersComplete:
      if (bootState_ == S::WaitingForCharacters) {
        bootState_ = S::ChickenCreated;
        progress();
        // This state ends by a delayed call and not by a message: getAllPlayersObject adds the
        // bots, and that raises ChickensBound.
        spawnPlayerCharacters();
      }
      break;
    case E::ChickensBound:
      if (bootState_ == S::ChickenCreated) {
        bootState_ = S::WaitingForSpawned;
        progress();
        // playerSpawned calls, our own among them in a local run, can come before this state and
        // then only set their flags. Without this check nothing further might arrive to start the
        // countdown.
        checkSpawnedComplete();
      }
      break;
    case E::SpawnedComplete:
      if (bootState_ == S::WaitingForSpawned) {
        bootState_ = S::CountingDown;
        progress();
        if (UIManager::instance) UIManager::instance->startCountDownTimer();
      }
      break;
    case E::GameStarted:
      if (bootState_ == S::CountingDown) bootState_ = S::Racing;
      break;
    case E::Timeout:
      // Restarts the timer first, so the timeout comes once per bootstrapTimeout and not in every
      // frame after it.
      progress();
      if (bootState_ == S::WaitingForInitialize) {
        // Only the master's seeds build the field; a master that has gone is replaced by the
        // service, and a client that became master without having sent them sends them now.
        engine().log().warn(kTag, "bootstrap: no seeds from the master yet");
        if (client_ && client_->isMasterClient()) sendInitialize();
      } else if (bootState_ == S::WaitingForCharacters || bootState_ == S::WaitingForSpawned) {
        giveUpOnMissing();
      }
      break;
  }
}

// Marks as left each human who has not sent what the current state waits for, then checks again.
// With entries 0 to 3, our own being 1 and only 3 silent, 3 is marked and the boot goes on. Our
// own entry is not given up on, so if it is the one missing the wait continues.
void GamePlayMultiplayer::giveUpOnMissing() {
  bool waitingForCharacters = bootState_ == BootState::WaitingForCharacters;
  for (int i = 0; i < actualMultiplayersCount; ++i) {
    size_t k = static_cast<size_t>(i);
    if (left_[k] || i == localEntry_) continue;
    if ((waitingForCharacters && !characterIn_[k]) || (!waitingForCharacters && !spawnedIn_[k])) {
      engine().log().warn(kTag, fmt::format("bootstrap: going on without entry {} (actor {})", i,
                                            playersList.players[k].playerActorID));
      markLeft(i);
    }
  }
  if (waitingForCharacters)
    checkCharactersComplete();
  else
    checkSpawnedComplete();
}

void GamePlayMultiplayer::checkCharactersComplete() {
  if (bootState_ != BootState::WaitingForCharacters) return;
  // An entry that has left counts as ready; otherwise one departure would hold up everybody else.
  for (int i = 0; i < actualMultiplayersCount; ++i)
    if (!characterIn_[static_cast<size_t>(i)] && !left_[static_cast<size_t>(i)]) return;
  onBootEvent(BootEvent::CharactersComplete);
}

void GamePlayMultiplayer::checkSpawnedComplete() {
  if (bootState_ != BootState::WaitingForSpawned) return;
  for (int i = 0; i < actualMultiplayersCount; ++i)
    if (!spawnedIn_[static_cast<size_t>(i)] && !left_[static_cast<size_t>(i)]) return;
  onBootEvent(BootEvent::SpawnedComplete);
}

// Only updates the records. The caller has to run the boot or game-over checks afterwards, since a
// departure may have been the last thing waited for.
void GamePlayMultiplayer::markLeft(int entry) {
  if (!isHuman(entry)) return;
  left_[static_cast<size_t>(entry)] = true;
  auto& p = playersList.players[static_cast<size_t>(entry)];
  // A player who finished and then left is already in the list and must not be counted twice.
  if (std::find(playersGameFinished.begin(), playersGameFinished.end(), entry) == playersGameFinished.end()) {
    p.isPlayerGameOver = true;
    playersGameFinished.push_back(entry);
  }
}

void GamePlayMultiplayer::onMasterSwitched() {
  // Covers a master who left before the seeds reached this client. Clients that already have seeds
  // drop a second Initialize.
  if (!initialized_ && client_ && client_->isMasterClient()) sendInitialize();
}

// ------------------------------------------------------------------ receiving

void GamePlayMultiplayer::drop(const std::string& what) { engine().log().warn(kTag, "dropped: " + what); }

// 0 stands for no room. Initialize adds the lone player under actor 0 and sendRace calls handleRpc
// as sender 0, so the ownership check also holds in a local run.
int32_t GamePlayMultiplayer::localActor() const { return client_ && client_->inRoom() ? client_->localActor() : 0; }

bool GamePlayMultiplayer::fromOwner(int entry, int32_t sender) const {
  return isHuman(entry) && playersList.players[static_cast<size_t>(entry)].playerActorID == sender;
}

bool GamePlayMultiplayer::fromMaster(int32_t sender) const {
  // Without a room only our own direct calls, with sender 0, count as the master's. Inside one,
  // sender 0 is refused even if masterActor() should return 0.
  if (!client_ || !client_->inRoom()) return sender == 0;
  return sender != 0 && sender == client_->masterActor();
}

// Checks run from the general to the particular: known name, arguments, sender's role, entry
// range, owner, then the values. A call that fails one is logged and dropped before a handler
// runs, so handlers can use the entry as an index.
void GamePlayMultiplayer::handleRpc(const pc::net::RpcCall& call) {
  const match::Call* c = match::findCall(match::View::Race, call.method);
  if (!c) return drop(fmt::format("unknown call \"{}\" from actor {}", call.method, call.sender));
  if (!match::argsMatch(*c, call.args))
    return drop(fmt::format("{} from actor {} with the wrong arguments", call.method, call.sender));
  auto i = [&call](int n) { return match::intArg(call, n); };
  auto f = [&call](int n) { return match::floatArg(call, n); };
  const std::string& m = call.method;
  const int32_t from = call.sender;

  if (c->sender == match::Sender::Master && !fromMaster(from))
    return drop(fmt::format("{} from actor {}, who is not the master", m, from));

  if (m == "Initialize") {
    for (int n = 0; n < 3; ++n)
      if (i(n) < minSeed || i(n) > maxSeed) return drop(fmt::format("Initialize with seed {} out of range", i(n)));
    if (initialized_) return drop("a second Initialize");
    return Initialize(i(0), i(1), i(2));
  }
  if (m == "sendPlayerStats") {
    // This argument is a row of the result table, not an entry, so the call is handled before the
    // entry check further down. Until our own race ends only kResultRows limits the row;
    // afterwards it must also exist in playersPositionDetails.
    int row = i(0);
    float d = f(2);
    if (row < 0 || row >= match::kResultRows || (isGameEnded && row >= static_cast<int>(playersPositionDetails.size())))
      return drop(fmt::format("sendPlayerStats row {} out of range", row));
    // NaN is not less than 0, so the sign test alone would let it through.
    if (!std::isfinite(d) || d < 0) return drop("sendPlayerStats with a bad distance");
    if (!isGameEnded) {
      // The master's race ended before ours: the row waits for our own end.
      earlyRows_.resize(match::kResultRows);
      // Resizing to the same size keeps the rows stored by earlier calls. A row sent twice keeps
      // the later value.
      earlyRowIn_.resize(match::kResultRows, false);
      earlyRows_[static_cast<size_t>(row)] = {match::stringArg(call, 1), d};
      earlyRowIn_[static_cast<size_t>(row)] = true;
      return;
    }
    return sendPlayerStats(row, match::stringArg(call, 1), d);
  }
  if (m == "playerSpawned") {
    // The call has no entry argument, so the sender's actor number identifies the player. Only the
    // human part of the list is searched, as bots are given no actor number.
    int entry = -1;
    for (int n = 0; n < actualMultiplayersCount; ++n)
      if (playersList.players[static_cast<size_t>(n)].playerActorID == from) entry = n;
    if (!initialized_ || entry < 0) {
      // Buffered calls may come before the seeds are in; they count once the entries exist.
      if (!initialized_) {
        earlySpawned_.push_back(from);
        return;
      }
      return drop(fmt::format("playerSpawned from actor {}, who is not in the match", from));
    }
    return playerSpawned(from);
  }
  // Every other call names an entry in argument 0.
  int entry = i(0);
  // Bots are valid here, since a distance or a death may concern one. Handlers meant for humans
  // test isHuman themselves.
  if (entry < 0 || entry >= entryCount()) return drop(fmt::format("{} for entry {}, outside the list", m, entry));
  if (c->sender == match::Sender::EntryOwner && !fromOwner(entry, from))
    return drop(fmt::format("{} for entry {} from actor {}, who does not own it", m, entry, from));
  if (m == "sendSelectdPlayerToAll") {
    // Checked on arrival because spawnPlayerCharacters later uses the stored number as an index
    // into charactersList.
    int character = i(1);
    if (character < 0 || character >= static_cast<int>(charactersList.size()))
      return drop(fmt::format("sendSelectdPlayerToAll with character {} outside the roster", character));
    return sendSelectdPlayerToAll(entry, character, i(2));
  }
  if (m == "playAnimation") return playAnimation(entry, i(1));
  if (m == "increamentRoad") return increamentRoad(entry);
  if (m == "playerDied") return playerDied(entry);
  if (m == "updatePlayerDistance" || m == "deathBot") {
    float d = f(1);
    // Tested before either handler runs, so neither a NaN nor a negative distance can reach the
    // ranking.
    if (!std::isfinite(d) || d < 0) return drop(fmt::format("{} for entry {} with a bad distance", m, entry));
    if (m == "deathBot") {
      if (!isBot(entry)) return drop(fmt::format("deathBot for entry {}, which is not a bot", entry));
      return deathBot(entry, d);
    }
    return updatePlayerDistance(entry, d);
  }
}

// ------------------------------------------------------------------ the handlers

void GamePlayMultiplayer::Initialize(int tempSeed1, int tempSeed2, int tempSeed3) {
  // The first seeds win: building the list again would lose the chickens and arrival flags already
  // tied to its entries.
  if (initialized_) return;
  initialized_ = true;
  seedNumberCharacter = tempSeed1;
  seedNumberName = tempSeed2;
  seedNumberCharacterSelected = tempSeed3;
  playersList.players.clear();
  // The players who started the match, not whoever is in the room now.
  std::vector<pc::net::Player> room;
  if (const match::MatchStart* ms = mpMatchStart(engine()))
    room = ms->players;
  else if (client_ && client_->inRoom())
    room = client_->players();
  for (const auto& p : room) addPlayerToPlayersList(p.actorNumber, p.nickName);
  if (room.empty()) {
    // No room (a local run): one player of our own.
    std::string name = engine().profile().getString(PlayerPrefTag::playerName);
    addPlayerToPlayersList(0, name);
  }
  // playerID still holds the actor number at this point, so the order does not depend on how the
  // room listed its players. Actors 7, 2 and 5 become entries 0 (actor 2), 1 (actor 5) and 2
  // (actor 7), and the loop below then replaces playerID with the index.
  std::stable_sort(playersList.players.begin(), playersList.players.end(),
                   [](const PlayerDetail& a, const PlayerDetail& b) { return a.playerID < b.playerID; });
  // Taken before bots are added, so it stays the number of humans and also the index of the first
  // bot.
  actualMultiplayersCount = entryCount();
  size_t h = static_cast<size_t>(actualMultiplayersCount);
  characterIn_.assign(h, false);
  spawnedIn_.assign(h, false);
  left_.assign(h, false);
  // Stays -1 if this client is not among the players who started the match. It then sends no
  // character and creates no chicken.
  localEntry_ = -1;
  int32_t me = localActor();
  for (int n = 0; n < actualMultiplayersCount; ++n) {
    auto& p = playersList.players[static_cast<size_t>(n)];
    p.playerID = n;
    if (p.playerActorID == me) localEntry_ = n;
  }
  // Players of the start who are no longer in the room will send nothing.
  if (client_ && client_->inRoom())
    for (int n = 0; n < actualMultiplayersCount; ++n)
      if (!client_->player(playersList.players[static_cast<size_t>(n)].playerActorID)) markLeft(n);
  // Sized for the humans only; spawnBotsAndAddToList resets it once the bots are in the list.
  ranking_.reset(entryCount());
  // Spawn calls buffered ahead of the seeds.
  std::vector<int32_t> early;
  early.swap(earlySpawned_);
  onBootEvent(BootEvent::Initialized);
  if (localEntry_ >= 0) {
    int character = engine().profile().getInt(PlayerPrefTag::currentPlayer);
    // A saved number outside the roster would be dropped by handleRpc, and the others would wait
    // for this entry until the timeout, so the first character is used.
    if (character < 0 || character >= static_cast<int>(charactersList.size())) character = 0;
    int rank = gm() ? gm()->playerRank : 0;
    sendRace("sendSelectdPlayerToAll", {localEntry_, character, rank});
  }
  // Normally these only set the arrival flags, which are looked at when WaitingForSpawned begins.
  for (int32_t actor : early) playerSpawned(actor);
  // Chickens whose creation arrived before the entries existed.
  if (client_)
    for (const pc::net::NetObject* o : client_->objects())
      if (!o->isMine) onObjectCreated(*o);
}

void GamePlayMultiplayer::addPlayerToPlayersList(int playerID, const std::string& playerName) {
  PlayerDetail d;
  // playerID is the actor number only until Initialize has sorted the list; playerActorID keeps it
  // for good.
  d.playerID = d.playerActorID = playerID;
  d.playerName = playerName;
  playersList.players.push_back(std::move(d));
}

void GamePlayMultiplayer::sendSelectdPlayerToAll(int playerID, int selectedCharacterID, int tempPlayerRank) {
  if (!isHuman(playerID)) return;
  auto& p = playersList.players[static_cast<size_t>(playerID)];
  p.playerSelectedCharacterNumber = selectedCharacterID;
  p.playerRank = tempPlayerRank;
  engine().log().info(kTag, fmt::format("rank of {}: {}", p.playerName, tempPlayerRank));
  // A repeated call may still change the character and rank above, but the player is counted once
  // and the timeout is not put off again.
  if (characterIn_[static_cast<size_t>(playerID)]) return;
  characterIn_[static_cast<size_t>(playerID)] = true;
  ++playersInGame;
  progress();
  checkCharactersComplete();
}

// The name must match exactly. onObjectCreated takes -1 as the sign that a remote object is not
// one of the playable chickens.
int GamePlayMultiplayer::characterOf(const std::string& templateName) const {
  for (size_t i = 0; i < charactersList.size(); ++i)
    if (charactersList[i] == templateName) return static_cast<int>(i);
  return -1;
}

void GamePlayMultiplayer::spawnPlayerCharacters() {
  if (localEntry_ >= 0) {
    auto& me = playersList.players[static_cast<size_t>(localEntry_)];
    const std::string& templ = charactersList[static_cast<size_t>(me.playerSelectedCharacterNumber)];
    // An entry without a spawn point of its own gets a lane botRowStep apart from its neighbours,
    // counted from x = 0.
    pc::Vec3 at = static_cast<size_t>(localEntry_) < characterSpawnPositions.size()
                      ? characterSpawnPositions[static_cast<size_t>(localEntry_)]->transform().position()
                      : pc::Vec3{botRowStep * static_cast<float>(localEntry_), 0, botRowStart.z};
    pc::Quat rot = pc::Quat::euler(0, 180, 0);
    // Announces the chicken to the room and gives its view id, while the local object is created
    // separately below. onObjectCreated skips our own objects, so there is no second copy. Without
    // a room the view id is 0.
    int32_t view = client_ && client_->inRoom() ? client_->instantiate(templ, toNet(at), toNet(rot), 0) : 0;
    pc::GameObject* chicken =
        engine().instantiate(templ, at, rot, charactersParentObject ? &charactersParentObject->transform() : nullptr);
    if (chicken) {
      me.playerObject = chicken;
      bindChicken(chicken, localActor(), view, true);
      if (cameraObject) {
        cameraObject->transform().setParent(&chicken->transform(), true);
        // The anchor is found by its place as the third child, so reordering the children of a
        // chicken template would move the camera.
        if (pc::Transform* anchor = chicken->transform().getChild(2))
          cameraObject->transform().setPosition(anchor->position());
      }
    }
  }
  // Runs even when we have no chicken, because the bots, our playerSpawned call and the end of
  // this boot state all depend on it. The delay gives the other players' chickens time to arrive.
  invoke("getAllPlayersObject", bindDelay);
}

// Ties a chicken to the entry whose actor number owns it. An owner outside the match leaves
// playerNumber at -1, which getAllPlayersObject skips.
void GamePlayMultiplayer::bindChicken(pc::GameObject* chicken, int32_t ownerActor, int32_t viewId, bool mine) {
  auto* pm = chicken->getComponent<PlayerMultiplayer>();
  int entry = -1;
  for (int n = 0; n < actualMultiplayersCount; ++n)
    if (playersList.players[static_cast<size_t>(n)].playerActorID == ownerActor) entry = n;
  if (pm) {
    pm->viewId = viewId;
    pm->ownerActor = ownerActor;
    pm->isMine = mine;
    pm->playerNumber = entry;
    if (mine) localPlayer_ = pm;
    // Enabled after the fields above are set, so the component does not run without its view,
    // owner and entry.
    pm->setEnabled(true);
  }
  if (entry >= 0) {
    playersList.players[static_cast<size_t>(entry)].playerObject = chicken;
    // If the colours are not drawn yet this sets only the name, and setBotsName applies the label
    // again later. A chicken that comes afterwards gets its stored colour here.
    applyLabel(entry);
  }
}

// Reached from the client's callback and also from Initialize, which goes through the objects that
// already exist. The same chicken may therefore come twice, and the view id check below makes the
// second time do nothing.
void GamePlayMultiplayer::onObjectCreated(const pc::net::NetObject& o) {
  if (o.isMine) return;
  if (!initialized_) return;  // bound when the entries are built (Initialize reads the client's objects)
  if (characterOf(o.templateName) < 0)
    return drop(fmt::format("object \"{}\" from actor {} is not a chicken", o.templateName, o.ownerActor));
  int entry = -1;
  for (int n = 0; n < actualMultiplayersCount; ++n)
    if (playersList.players[static_cast<size_t>(n)].playerActorID == o.ownerActor) entry = n;
  if (entry < 0) return drop(fmt::format("chicken of actor {}, who is not in the match", o.ownerActor));
  auto& p = playersList.players[static_cast<size_t>(entry)];
  // Each player has one chicken. The same view id means this one is already bound; a different one
  // is a second chicken and is turned away.
  if (p.playerObject) {
    auto* pm = p.playerObject->getComponent<PlayerMultiplayer>();
    if (pm && pm->viewId == o.viewId) return;  // already bound
    return drop(fmt::format("a second chicken of actor {}", o.ownerActor));
  }
  pc::GameObject* chicken =
      engine().instantiate(o.templateName, fromNet(o.pose.position), fromNet(o.pose.rotation),
                           charactersParentObject ? &charactersParentObject->transform() : nullptr);
  if (!chicken) return;
  bindChicken(chicken, o.ownerActor, o.viewId, false);
  if (auto* pm = chicken->getComponent<PlayerMultiplayer>()) {
    pm->playIdleAnimation();
    // botsSpawned_ shows that enableRankCrowns has already run, so a chicken arriving after it
    // gets its crown here. One that comes earlier gets it from that pass.
    if (p.playerRank != -1 && botsSpawned_) pm->enableRankCrown(p.playerRank);
  }
}

void GamePlayMultiplayer::onObjectRemoved(int32_t viewId) {
  for (auto& p : playersList.players) {
    // Actor 0 is the player of a local run, whose chicken has no network object to be removed.
    if (!p.playerObject || p.playerActorID == 0) continue;
    auto* pm = p.playerObject->getComponent<PlayerMultiplayer>();
    if (pm && !pm->isMine && pm->viewId == viewId) {
      engine().destroy(p.playerObject);
      // The entry stays in the list, so the other indexes do not shift. Its pointer is cleared
      // because handlers such as playAnimation and applyLabel test it before use.
      p.playerObject = nullptr;
    }
  }
}

void GamePlayMultiplayer::getAllPlayersObject() {
  // Every human chicken present is bound to its entry by its owner's actor number (nick names
  // need not be unique); one that comes later is bound when its creation arrives.
  for (pc::GameObject* g : engine().findGameObjectsWithTag(GameTags::player)) {
    auto* pm = g->getComponent<PlayerMultiplayer>();
    if (!pm || pm->playerNumber < 0 || !isHuman(pm->playerNumber)) continue;
    playersList.players[static_cast<size_t>(pm->playerNumber)].playerObject = g;
    pm->playIdleAnimation();
  }
  // Crowns the chickens present now; spawnBotsAndAddToList then sets botsSpawned_, which hands
  // later arrivals over to onObjectCreated.
  enableRankCrowns();
  spawnBotsAndAddToList();
}

void GamePlayMultiplayer::enableRankCrowns() {
  for (int n = 0; n < actualMultiplayersCount; ++n) {
    auto& p = playersList.players[static_cast<size_t>(n)];
    // A rank of -1 means that none is known, so no crown is shown.
    if (p.playerRank == -1 || !p.playerObject) continue;
    if (auto* pm = p.playerObject->getComponent<PlayerMultiplayer>()) pm->enableRankCrown(p.playerRank);
  }
}

void GamePlayMultiplayer::spawnBotsAndAddToList() {
  // getAllPlayersObject can be called by name, and a second run would add another set of bots
  // behind the first.
  if (botsSpawned_) return;
  botsSpawned_ = true;
  bool online = gm() && gm()->isOnlineMode;
  botsCount = online ? gm()->botsOnlineModeCount : (gm() ? gm()->botsInMultiplayer : 0);
  // The warning has to come before the clamp, as it reports the count that was asked for.
  if (botsCount < minBots || botsCount > maxBots) {
    engine().log().warn(kTag, fmt::format("bot count {} out of range: racing with {}", botsCount,
                                          std::clamp(botsCount, minBots, maxBots)));
    botsCount = std::clamp(botsCount, minBots, maxBots);
  }
  engine().log().info(kTag, fmt::format("bots: {}", botsCount));
  auto& rnd = engine().random();
  // Each client seeds with the same number and draws in the same order, so they all pick the same
  // bots. Another draw from this generator between here and the end of the loop would have to
  // happen on every client alike.
  rnd.setSeed(static_cast<uint32_t>(seedNumberCharacter));
  tempBotNumber = actualMultiplayersCount;
  int h = actualMultiplayersCount;
  // One lane left empty between the humans and the bots: the first bot at x = -6 H - 6.
  pc::Vec3 at{botRowStart.x + botRowStep * static_cast<float>(h + 1), botRowStart.y, botRowStart.z};
  pc::Quat rot = pc::Quat::euler(0, 180, 0);
  for (int b = 0; b < botsCount && !botsCharacters.empty(); ++b) {
    int pick = rnd.range(0, static_cast<int>(botsCharacters.size()) - 1);
    tempObject = engine().instantiate(botsCharacters[static_cast<size_t>(pick)], transform().position(), rot,
                                      charactersParentObject ? &charactersParentObject->transform() : nullptr);
    // A bot that could not be created takes no lane and no entry, though its draw has been used.
    if (!tempObject) continue;
    tempObject->transform().setPosition(at);
    // With 3 humans and the step of -6 the bots stand at x = -24, -30, -36 and so on; lane -18
    // stays empty.
    at.x += botRowStep;
    PlayerDetail d;
    // The count before the push is the index the bot is about to get.
    d.playerID = entryCount();
    d.playerObject = tempObject;
    if (auto* ai = tempObject->getComponent<CharacterAI>()) {
      d.playerSelectedCharacterNumber = ai->selectedCharacterID;
      // The bot carries its entry index, which is how a later deathBot call names it.
      ai->characterAIID = d.playerID;
      ai->multiplayerHooks = &hooks_;
    }
    playersList.players.push_back(std::move(d));
  }
  // Sized again because the bots are ranked together with the humans.
  ranking_.reset(entryCount());
  setBotsName();
  sendRace("playerSpawned", {}, true);
  onBootEvent(BootEvent::ChickensBound);
}

void GamePlayMultiplayer::setBotsName() {
  auto& rnd = engine().random();
  bool online = gm() && gm()->isOnlineMode;
  // Seeding again makes the names and colours independent of how many draws the choice of bots
  // used.
  rnd.setSeed(static_cast<uint32_t>(online ? gm()->nameSeedOnlineMode : seedNumberName));
  // Stops at the end of the list as well, because fewer bots than botsCount may have been created.
  for (int b = 0; b < botsCount && tempBotNumber < entryCount(); ++b) {
    if (!characterAINames.empty())
      playersList.players[static_cast<size_t>(tempBotNumber)].playerName =
          characterAINames[static_cast<size_t>(rnd.range(0, static_cast<int>(characterAINames.size()) - 1))];
    ++tempBotNumber;
  }
  // One colour draw per entry in list order, chicken or not, so every client draws alike.
  labelColour_.assign(static_cast<size_t>(entryCount()), pc::Color::white());
  for (int n = 0; n < entryCount(); ++n) {
    if (!colorList.empty())
      labelColour_[static_cast<size_t>(n)] =
          colorList[static_cast<size_t>(rnd.range(0, static_cast<int>(colorList.size()) - 1))];
    // Does nothing for an entry without a chicken; its colour stays in labelColour_ until
    // bindChicken applies it.
    applyLabel(n);
  }
}

// Called when a chicken is bound and again when names and colours are drawn, so either may come
// first. The entry may also be -1 or have no object, and then nothing happens.
void GamePlayMultiplayer::applyLabel(int entry) {
  if (entry < 0 || entry >= entryCount()) return;
  auto& p = playersList.players[static_cast<size_t>(entry)];
  if (!p.playerObject) return;
  pc::Label* l = nullptr;
  if (auto* ai = p.playerObject->getComponent<CharacterAI>()) l = ai->nameLabel();
  // If an object has both components, the player's label replaces the bot's.
  if (auto* pm = p.playerObject->getComponent<PlayerMultiplayer>()) l = pm->nameLabel();
  if (!l) return;
  l->text = p.playerName;
  if (static_cast<size_t>(entry) < labelColour_.size()) l->color = labelColour_[static_cast<size_t>(entry)];
}

void GamePlayMultiplayer::playerSpawned(int32_t sender) {
  // Grows with each call, repeats included. The boot check goes by spawnedIn_ instead, where a
  // player counts once.
  allPlayersSpawned.push_back(static_cast<int>(allPlayersSpawned.size()) + 1);
  for (int n = 0; n < actualMultiplayersCount; ++n) {
    if (playersList.players[static_cast<size_t>(n)].playerActorID != sender) continue;
    if (!spawnedIn_[static_cast<size_t>(n)]) {
      spawnedIn_[static_cast<size_t>(n)] = true;
      // Only a player's first call restarts the timeout, so repeats cannot put it off.
      progress();
    }
  }
  checkSpawnedComplete();
}

void GamePlayMultiplayer::playAnimation(int playerID, int animationNumber) {
  if (!isHuman(playerID)) return;
  pc::GameObject* g = playersList.players[static_cast<size_t>(playerID)].playerObject;
  auto* pm = g ? g->getComponent<PlayerMultiplayer>() : nullptr;
  if (!pm) return;
  // Clients send these numbers to each other, so 0 to 3 must mean the same on all of them. Another
  // number is ignored.
  switch (animationNumber) {
    case 0: pm->playIdleAnimation(); break;
    case 1: pm->playWalkAnimation(); break;
    case 2: pm->playWalkBackAnimation(); break;
    case 3: pm->playDieAnimation(); break;
    default: break;
  }
}

void GamePlayMultiplayer::increamentRoad(int playerID) {
  if (!isHuman(playerID)) return;
  ++playersList.players[static_cast<size_t>(playerID)].roadsCrossed;
  if (UIManager::instance) UIManager::instance->showRoadIncreament();
}

void GamePlayMultiplayer::updatePlayerDistance(int playerID, float distance) {
  if (playerID < 0 || playerID >= entryCount() || !std::isfinite(distance) || distance < 0) return;
  // A distance that arrives after the end must not change the finished order.
  if (isGameEnded) return;
  playersList.players[static_cast<size_t>(playerID)].distanceCovered = distance;
  ranking_.update(playerID, distance);
  showPlayerPosition();
}

void GamePlayMultiplayer::unParentCameraObject() {
  // spawnPlayerCharacters put the camera under the local chicken; once detached it no longer moves
  // with it.
  if (cameraObject) cameraObject->transform().setParent(nullptr, true);
}

// ------------------------------------------------------------------ sending

void GamePlayMultiplayer::sendRace(const std::string& method, const pc::net::Args& args, bool buffered) {
  const match::Call* c = match::findCall(match::View::Race, method);
  // A method missing from the call table also takes the local path, where handleRpc logs it and
  // drops it.
  if (client_ && client_->inRoom() && c) {
    if (!match::send(*client_, *c, args))
      engine().log().warn(kTag, "could not send " + method + ": " + client_->lastError());
    (void)buffered;
    return;
  }
  // No room: the call runs here only, as its own sender.
  handleRpc(pc::net::RpcCall{0, raceViewId, method, args});
}

void GamePlayMultiplayer::sendDeathBot(int characterAIID, float distance) {
  // characterAIID is the entry index given to the bot when it was added, and handleRpc refuses it
  // unless it belongs to a bot.
  sendRace("deathBot", {characterAIID, distance});
}

}  // namespace game
