#pragma once
// One game client under test (the real menu scene, its real room client) and scripted peers
// that speak the lobby protocol, on the simulated network with one fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/online/match_protocol.h"
#include "game/online/menu_manager.h"
#include "game/online/online_session.h"
#include "game/scenes/scenes.h"
#include "game/services/rooms_endpoint.h"
#include "game/shell/game_manager.h"
#include "game/shell/object_lookup.h"
#include "game/shell/value_probes.h"
#include "server/rooms/sim_network.h"

namespace game::test {

using pc::net::sim::ScriptedPeer;
namespace calls = match::calls;

class LobbyWorld {
 public:
  // The game's player is named `nick`; its menu is open and connected when this returns.
  explicit LobbyWorld(const std::string& nick, uint64_t seed = 1) : net(options(seed)) {
    e.log().setCapture(true);
    e.log().setLevel(pc::LogLevel::Off);
    e.random().setSeed(static_cast<uint32_t>(seed));
    e.setService(std::make_shared<OnlineTransportFactory>(OnlineTransportFactory{net.transportFactory()}));
    e.setService(std::make_shared<RoomsEndpoint>(RoomsEndpoint{net.roomsHost(), net.roomsPort()}));
    e.profile().setString("PlayerName", nick);
    registerScenes(e);
    e.loadSceneNow(0);
    net.onStep([this](double dt) { e.frame(static_cast<float>(dt)); });
    connected = net.runUntil([this] { return value("online.state") == "connected"; }, 5);
  }

  static pc::rooms::SimNetworkOptions options(uint64_t seed) {
    pc::rooms::SimNetworkOptions o;
    o.seed = seed;
    return o;
  }

  // ---- the game ----
  std::string value(const std::string& key) { return valueProbes(e).read(e, key).value_or("<unknown>"); }
  MenuManager& menu() { return *MenuManager::instance; }
  pc::net::Client& client() { return onlineSession(e).client(); }
  pc::GameObject* obj(const std::string& name) { return findObject(e, name, false); }
  bool click(const std::string& name) {
    pc::GameObject* g = findObject(e, name, true);
    auto* b = g ? g->getComponent<pc::Button>() : nullptr;
    return b && b->click();
  }
  bool interactable(const std::string& name) {
    pc::GameObject* g = obj(name);
    auto* b = g ? g->getComponent<pc::Button>() : nullptr;
    return b && b->interactable;
  }
  void type(const std::string& field, const std::string& text) {
    if (pc::GameObject* g = obj(field))
      if (auto* f = g->getComponent<pc::InputField>()) f->setText(text);
  }
  bool waitLobby(LobbyState s, double seconds = 5) {
    return net.runUntil([&] { return MenuManager::instance && menu().state() == s; }, seconds);
  }
  // The friends panel's new game: a private room of the game's own.
  bool createPrivate() {
    if (!click("FriendsPlayButton")) return false;
    net.runFor(0.5);
    return click("NewGameButton") && waitLobby(LobbyState::PrivateLobby);
  }
  bool goOnline() { return click("OnlinePlayButton") && waitLobby(LobbyState::OnlineLobby); }
  bool dropped(const std::string& method) {
    for (const auto& l : e.log().captured())
      if (l.text.rfind("dropped " + method + " ", 0) == 0) return true;
    return false;
  }

  // ---- scripted peers, doing what the game's lobby does ----
  ScriptedPeer& peer(const std::string& nick) { return net.addPeer(nick); }
  // The peer's entry index: its place among the room's players by actor number.
  static int entryOf(ScriptedPeer& p) {
    const auto& players = p.client().players();
    for (size_t i = 0; i < players.size(); ++i)
      if (players[i].actorNumber == p.actor()) return static_cast<int>(i);
    return -1;
  }
  static bool send(ScriptedPeer& p, const match::Call& c, const pc::net::Args& args = {}) {
    return p.rpc(match::viewId(c.view), std::string(c.method), args, c.target);
  }
  // Joins a private room as a friend's game does: the rebuild call, then its own character.
  bool peerJoinsPrivate(ScriptedPeer& p, const std::string& room, int character) {
    if (!p.joinRoom(room)) return false;
    send(p, calls::updateLobbyUI);
    return send(p, calls::sendSelectdPlayerToAll_Lobby, {int32_t{entryOf(p)}, int32_t{character}});
  }
  // Creates an online room as a master's game does: the seed (buffered), then the rebuild.
  bool peerCreatesOnline(ScriptedPeer& p, int seed, int bots) {
    if (!p.createRoom(match::roomOptions(match::onlineRoomName(match::roomBaseName(4711)), 2, "C0", "betNumber0")))
      return false;
    send(p, calls::sendSeedAndBotsToAllPlayer, {int32_t{seed}, int32_t{bots}});
    return send(p, calls::updateLobbyOnlineModeUI);
  }
  bool peerJoinsOnline(ScriptedPeer& p, const std::string& room) {
    if (!p.joinRoom(room)) return false;
    return send(p, calls::updateLobbyOnlineModeUI);
  }
  // The `changeScene` calls a peer received.
  static std::vector<std::string> changeScenes(ScriptedPeer& p) {
    std::vector<std::string> out;
    for (const auto& c : p.callsTo("changeScene"))
      out.push_back(std::get<std::string>(c.args[0]) + "," + std::to_string(std::get<int32_t>(c.args[1])));
    return out;
  }

  pc::rooms::SimNetwork net;  // declared first: it outlives the engine and its client
  pc::Engine e;
  bool connected = false;
};

}  // namespace game::test
