/*
 * Takes the menu scene from its first connection to the loading of the race scene. start() opens
 * the online session, and the loader handler registered in awake() waits for the master's call.
 * handleLoaderCall() checks that call, fills the session's matchStart and holds further messages;
 * changeScene() then swaps the menu's panels and starts loadingRoutine(), which shows a rising
 * count before it loads the scene. The handler sits in a session that outlasts this object, so the
 * registration in awake() and the removal in onDestroy() must stay a pair.
 */
#include "game/online/network_manager.h"

#include "game/online/match_protocol.h"
#include "game/online/menu_manager.h"
#include "game/online/online_session.h"
#include "game/shell/game_manager.h"

namespace game {

NetworkManager* NetworkManager::instance = nullptr;

namespace {
constexpr const char* kTag = "NetworkManager";
void show(pc::GameObject* o, bool on = true) {
  if (o) o->setActive(on);
}
}  // namespace

NetworkManager::NetworkManager() {
  exposeField("playersJoinText", playersJoinText);
  exposeField("loadingUIObject", loadingUIObject);
  exposeField("lobbyPanelLoadingObject", lobbyPanelLoadingObject);
  exposeField("blackBG", blackBG);
  exposeField("backButton", backButton);
}

void NetworkManager::awake() {
  // A second live instance removes its own object and leaves owner_ false. Its start() then does
  // nothing, and its onDestroy() sees that it is not the instance, so the first one's handler
  // stays registered.
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
  owner_ = true;
  onlineSession(engine()).client().setViewHandler(match::viewId(match::View::Loader),
                                                  [this](const pc::net::RpcCall& call) { handleLoaderCall(call); });
}

void NetworkManager::start() {
  if (!owner_) return;
  OnlineSession& session = onlineSession(engine());
  // Back from a race that left the room open: start from a fresh connection.
  if (session.client().inRoom()) session.disconnect();
  // The state is read back because connect() returns without trying when no room service is
  // configured; the menu is then not told that it is connecting.
  session.connect();
  if (session.state() == ConnectionState::Connecting && MenuManager::instance) MenuManager::instance->onConnecting();
}

void NetworkManager::onDestroy() {
  if (instance != this) return;
  instance = nullptr;
  // The handler captures this object's raw pointer, so it has to go before the object does.
  // Looking up the existing session keeps a shutdown from creating a new one.
  if (OnlineSession* s = existingOnlineSession(engine()))
    s->client().removeViewHandler(match::viewId(match::View::Loader));
}

// The checks all come before the first change, so a dropped call leaves matchStart, the message
// hold and the menu as they were and only logs a warning.
void NetworkManager::handleLoaderCall(const pc::net::RpcCall& call) {
  OnlineSession* s = existingOnlineSession(engine());
  if (!s) return;
  pc::net::Client& c = s->client();
  auto drop = [&](const std::string& why) {
    engine().log().warn(kTag, "dropped " + call.method + " from actor " + std::to_string(call.sender) + ": " + why);
  };
  const match::Call* spec = match::findCall(match::View::Loader, call.method);
  // The shape test has to come first: stringArg() and intArg() below read arguments 0 and 1 on the
  // strength of it.
  if (spec != &match::calls::changeScene || !match::argsMatch(*spec, call.args))
    return drop("not a loader call of that shape");
  if (!match::fromMaster(c, call)) return drop("not from the master");
  const std::string& scene = match::stringArg(call, 0);
  const int total = match::intArg(call, 1);
  if (scene != match::kRaceSceneName) return drop("no race scene named '" + scene + "'");
  MenuManager* mm = MenuManager::instance;
  const bool online = GameManager::instance && GameManager::instance->isOnlineMode;
  const bool inLobby = mm && (mm->state() == LobbyState::PrivateLobby || mm->state() == LobbyState::OnlineLobby);
  if (!inLobby) return drop("not in a lobby");
  const int maxTotal = match::kOnlineBotsMax + match::maxPlayersOnline(99);
  // Both ends of the online range are allowed; a private match accepts exactly kPrivateBots.
  if (online ? (total < match::kOnlineBotsMin + 1 || total > maxTotal) : total != match::kPrivateBots)
    return drop("bot count " + std::to_string(total) + " out of range");

  // The players the race counts: those in the room now (the master has closed it).
  s->matchStart.started = true;
  s->matchStart.onlineMode = online;
  s->matchStart.totalBotsCount = total;
  s->matchStart.players = c.players();
  // From here every message waits for the race scene (a fast master's first race calls would
  // otherwise reach the menu); the scene load's hook releases them once the race is up.
  c.setMessagesHeld(true);
  mm->onChangeScene();
  changeScene(scene, total);
}

void NetworkManager::changeScene(const std::string& sceneName, int totalBotsCount) {
  const bool online = GameManager::instance && GameManager::instance->isOnlineMode;
  if (online) {
    show(blackBG);
    if (playersJoinText) show(playersJoinText->gameObject());
  } else {
    if (backButton) backButton->interactable = false;
    show(blackBG, false);
    if (playersJoinText) show(playersJoinText->gameObject(), false);
  }
  // Kept in members because the routine reads them at its end, long after this call has returned.
  botsCount = totalBotsCount;
  loadSceneName = sceneName;
  show(lobbyPanelLoadingObject, false);
  show(loadingUIObject);
  startCoroutine("loadingRoutine", loadingRoutine());
}

void NetworkManager::showCount(int n) {
  if (playersJoinText) playersJoinText->text = "Chickens found: " + std::to_string(n);
}

// Five passes of 0.4 s make 2.0 s and the stages add eight ticks of 0.1 s, 2.8 s in all. The
// numbers on the way are random; the real botsCount replaces them at the end.
pc::Routine NetworkManager::loadingRoutine() {
  pc::Random& rnd = engine().random();
  // A 32-bit timer: adding 0.4f gives exactly 0.4f, 0.8f, 1.2f, 1.6f and 2.0f.
  float timer = 0.f;
  int shown = rnd.range(1, 2);
  showCount(shown);
  while (timer <= 1.6f) {
    timer += kCountStep;
    // These equality tests each match one pass, so the literals and kCountStep must change
    // together: with a step of 0.5f the timer would skip all three stages.
    if (timer == 0.4f) {
      shown = rnd.range(3, 4);
      showCount(shown);
      co_await pc::waitForSeconds(kCountTick);
      for (int i = 0; i < 3; ++i) {
        showCount(++shown);
        // A stage that starts at 3 goes on to 4, 5 and 6. The last number needs no tick of its
        // own, as the pass ends with the kCountStep wait.
        if (i < 2) co_await pc::waitForSeconds(kCountTick);
      }
    }
    if (timer == 0.8f) {
      shown = rnd.range(7, 8);
      showCount(shown);
      co_await pc::waitForSeconds(kCountTick);
      for (int i = 0; i < 2; ++i) {
        showCount(++shown);
        if (i < 1) co_await pc::waitForSeconds(kCountTick);
      }
    }
    if (timer == 1.2f) {
      shown = rnd.range(11, 12);
      showCount(shown);
      co_await pc::waitForSeconds(kCountTick);
      for (int i = 0; i < 2; ++i) {
        showCount(++shown);
        co_await pc::waitForSeconds(kCountTick);
      }
    }
    co_await pc::waitForSeconds(kCountStep);
  }
  showCount(botsCount);
  // Stored before the load is requested, so the count is in place when the race scene comes up.
  if (GameManager* gm = GameManager::instance) gm->botsInMultiplayer = botsCount;
  engine().loadScene(loadSceneName);
}

void NetworkManager::createNewRoom(const std::string& roomName, const pc::net::RoomOptions& options) {
  pc::net::RoomOptions o = options;
  o.name = roomName;
  o.lobby.clear();
  onlineSession(engine()).client().createRoom(o);
}

void NetworkManager::joinRandomRoom() { onlineSession(engine()).client().joinRandomRoom(); }

}  // namespace game
