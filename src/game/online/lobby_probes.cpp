/*
 * Registers named probes that report the online session and the lobby menu as text. The lambdas
 * capture nothing and look up the session or menu each time they run, so registration needs
 * neither to exist and no pointer is kept between reads. When the session, menu or widget is
 * absent, a probe answers with a fallback such as an empty string, "0", "false" or "none".
 */
#include "game/online/lobby_probes.h"

#include <cstdio>

#include "game/online/menu_manager.h"
#include "game/online/online_session.h"
#include "game/shell/value_probes.h"

namespace game {

namespace {
// The separator goes before each part but the first, so "a" and "b" give "a,b" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}
// Null means there is no session; callers must test the result before using it.
pc::net::Client* clientOf(pc::Engine& e) {
  OnlineSession* s = existingOnlineSession(e);
  return s ? &s->client() : nullptr;
}
}  // namespace

void registerLobbyProbes(pc::Engine& engine) {
  ValueProbes& p = valueProbes(engine);
  p.add("online.state", [](pc::Engine& e) {
    OnlineSession* s = existingOnlineSession(e);
    // Having no session reads the same as a session in the Offline state.
    return std::string(connectionStateName(s ? s->state() : ConnectionState::Offline));
  });
  p.add("online.faults", [](pc::Engine& e) {
    OnlineSession* s = existingOnlineSession(e);
    return s ? s->faults() : std::string();
  });
  p.add("online.lobby", [](pc::Engine&) {
    return std::string(MenuManager::instance ? lobbyStateName(MenuManager::instance->state()) : "none");
  });
  p.add("online.room", [](pc::Engine& e) {
    pc::net::Client* c = clientOf(e);
    // The room is read only while the client is in one; otherwise the name is empty.
    return c && c->inRoom() ? c->room().name : std::string();
  });
  p.add("online.players", [](pc::Engine& e) {
    std::vector<std::string> nicks;
    if (pc::net::Client* c = clientOf(e))
      for (const pc::net::Player& pl : c->players()) nicks.push_back(pl.nickName);
    return joined(nicks, ",");
  });
  p.add("online.playerCount", [](pc::Engine& e) {
    pc::net::Client* c = clientOf(e);
    return std::to_string(c ? c->players().size() : 0);
  });
  p.add("online.master", [](pc::Engine& e) {
    pc::net::Client* c = clientOf(e);
    return std::string(c && c->isMasterClient() ? "true" : "false");
  });
  p.add("online.actor", [](pc::Engine& e) {
    pc::net::Client* c = clientOf(e);
    return std::to_string(c ? c->localActor() : 0);
  });
  p.add("lobby.rows", [](pc::Engine&) {
    return MenuManager::instance ? joined(MenuManager::instance->lobbyRowTexts(), "|") : std::string();
  });
  p.add("lobby.matNames", [](pc::Engine&) {
    return MenuManager::instance ? joined(MenuManager::instance->matNames(), "|") : std::string();
  });
  p.add("lobby.rowCount", [](pc::Engine&) {
    return std::to_string(MenuManager::instance ? MenuManager::instance->lobbyRowTexts().size() : 0);
  });
  p.add("lobby.bots", [](pc::Engine&) {
    // Zero means either no menu or no bots set.
    return std::to_string(MenuManager::instance ? MenuManager::instance->masterNumberOfBots : 0);
  });
  // Every player and every bot of the online lobby listed (the bot rows come one by one).
  p.add("lobby.complete", [](pc::Engine& e) {
    MenuManager* m = MenuManager::instance;
    pc::net::Client* c = clientOf(e);
    // A bot count of zero reads as not complete, even if every player already has a row.
    if (!m || !c || m->masterNumberOfBots == 0) return std::string("false");
    const size_t want = c->players().size() + static_cast<size_t>(m->masterNumberOfBots);
    // The match is exact: 3 players and 40 bots need 43 rows, and 42 or 44 both give "false".
    return std::string(m->lobbyRowTexts().size() == want ? "true" : "false");
  });
  p.add("lobby.roomNumber", [](pc::Engine&) {
    MenuManager* m = MenuManager::instance;
    return m && m->privateRoomNameText ? m->privateRoomNameText->text : std::string();
  });
  p.add("lobby.countdown", [](pc::Engine&) {
    MenuManager* m = MenuManager::instance;
    // A countdown label that is inactive, itself or through a parent, reads as empty, so text left
    // in a hidden label is not reported.
    if (!m || !m->countDownTimerText || !m->countDownTimerText->gameObject()->activeInHierarchy()) return std::string();
    return m->countDownTimerText->text;
  });
  p.add("lobby.startEnabled", [](pc::Engine&) {
    MenuManager* m = MenuManager::instance;
    return std::string(m && m->startGameButton && m->startGameButton->interactable ? "true" : "false");
  });
  // The characters standing on the friends lobby's mats: "LobbyCharacter3@-0.9" each, by x.
  p.add("lobby.standing", [](pc::Engine&) {
    std::vector<std::string> out;
    if (MenuManager* m = MenuManager::instance; m && m->multiplayerObjectsParent)
      for (pc::Transform* t : m->multiplayerObjectsParent->transform().children()) {
        // An object waiting to be destroyed can still be among the children; skipping it keeps a
        // character on its way out from being listed.
        if (t->gameObject()->pendingDestroy()) continue;
        char x[16];
        // One decimal is kept, so -0.94 prints as "-0.9". Entries stay in child order and are not
        // sorted by x.
        std::snprintf(x, sizeof x, "%.1f", static_cast<double>(t->position().x));
        out.push_back(t->gameObject()->name() + "@" + x);
      }
    return joined(out, ",");
  });
  p.add("lobby.characters", [](pc::Engine&) {
    std::vector<std::string> out;
    if (MenuManager* m = MenuManager::instance)
      for (const auto& d : m->playersList.players) out.push_back(std::to_string(d.characterNumber));
    return joined(out, ",");
  });
}

}  // namespace game
