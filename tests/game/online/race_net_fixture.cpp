/*
 * Puts the game client and scripted peers in one simulated room and plays the peers' side of the
 * race. makeNetwork comes first, since joining and adding peers need its network; startMatch then
 * fixes the actor list that gives each peer its entry. From there every network step ticks the
 * peers and runs an engine frame, so both sides share one fake clock.
 */
#include "race_net_fixture.h"

#include <algorithm>

#include "game/online/match_protocol.h"
#include "game/online/online_session.h"
#include "game/services/rooms_endpoint.h"
#include "game/shell/game_manager.h"

namespace game::test {

namespace {
using pc::net::Target;
constexpr int32_t kRaceView = 3;
}  // namespace

void RacePeer::send(const std::string& method, const pc::net::Args& args, bool buffered) {
  peer->rpc(kRaceView, method, args, buffered ? Target::AllBuffered : Target::All);
}

void RacePeer::tick(double now, const std::vector<int32_t>& actors) {
  // A test that removes a peer from the network nulls this pointer, which ends its script here.
  if (!peer || !peer->client().inRoom()) return;
  humans = static_cast<int>(actors.size());
  // The place in the actor list is the entry: with actors {1, 2}, actor 2 is entry 1. An actor not
  // in the list gets an entry equal to humans.
  entry = static_cast<int>(std::find(actors.begin(), actors.end(), peer->actor()) - actors.begin());
  if (master && !initialized && !initializeSent && GamePlayMultiplayer::instance) {
    // Both race scenes are up: the master sends its seeds (here: the script's).
    initializeSent = true;
    send("Initialize", {seeds[0], seeds[1], seeds[2]}, true);
  }
  // The cursor outlives the tick, so each recorded call is handled once.
  for (; seen < peer->calls.size(); ++seen) {
    const pc::net::RpcCall c = peer->calls[seen];
    if (c.viewId != kRaceView) continue;
    if (c.method == "Initialize" && !initialized) {
      initialized = true;
      if (sendsCharacter) send("sendSelectdPlayerToAll", {entry, character, rank});
    } else if (c.method == "sendSelectdPlayerToAll") {
      // The peer's own call comes back to it and is counted too. One silent human keeps the count
      // short, and no chicken is created.
      if (++charactersIn == humans) {
        pc::net::NetVec3 at{-6.f * static_cast<float>(entry), 0, -6.f};
        chickenView = peer->client().instantiate("MultiplayerChicken" + std::to_string(character), at, {0, 1, 0, 0}, 0);
        spawnAt = now + 1.0;
      }
    } else if (c.method == "playerSpawned") {
      if (++spawnedIn == humans) raceStartAt = now + 4.0;
    } else if (c.method == "playerDied") {
      if (++diedIn == humans && master) statsAt = now + 1.0;
    }
  }
  if (spawnAt >= 0 && now >= spawnAt && !spawnedSent && sendsSpawned) {
    spawnedSent = true;
    send("playerSpawned", {}, true);
  }
  // Times start at -1, meaning not scheduled. At speed 4, 2.5 s of race gives distance 10 and z
  // -16.
  if (raceStartAt >= 0 && now >= raceStartAt && !died) {
    if (now >= nextReportAt) {
      distance = speed * static_cast<float>(now - raceStartAt);
      if (chickenView)
        peer->client().setPlacement(chickenView, {-6.f * static_cast<float>(entry), 0, -6.f - distance}, {0, 1, 0, 0});
      send("updatePlayerDistance", {entry, distance});
      nextReportAt = now + 0.1;
    }
    if (now - raceStartAt >= dieAfter) {
      died = true;
      send("playAnimation", {entry, 3});
      send("playerDied", {entry});
      // Does not wait for the other deaths; statsSent keeps a later full count from sending the
      // rows twice.
      if (rowsAtOwnDeath) statsAt = now + 1.0;
    }
  }
  if (statsAt >= 0 && now >= statsAt && !statsSent) {
    statsSent = true;
    for (size_t r = 0; r < rows.size() && r < 4; ++r)
      send("sendPlayerStats", {static_cast<int32_t>(r), rows[r].first, rows[r].second});
  }
}

void MpNetRace::makeNetwork(const pc::net::sim::LinkFaults& faults, uint64_t seed) {
  pc::rooms::SimNetworkOptions o;
  o.seed = seed;
  o.faults = faults;
  net = std::make_unique<pc::rooms::SimNetwork>(o);
  engine.setService(std::make_shared<OnlineTransportFactory>(OnlineTransportFactory{net->transportFactory()}));
  engine.setService(std::make_shared<RoomsEndpoint>(RoomsEndpoint{net->roomsHost(), net->roomsPort()}));
  engine.log().setCapture(true);
  net->onStep([this](double) {
    for (auto& p : peers) p->tick(net->now(), actors);
  });
  net->onStep([this](double dt) { frame(static_cast<float>(dt)); });
}

pc::net::Client& MpNetRace::client() { return onlineSession(engine).client(); }

bool MpNetRace::gameIntoRoom(bool create, const std::string& room, int maxPlayers) {
  onlineSession(engine).connect();
  if (!until([&] { return client().isConnected(); }, 10)) return false;
  client().joinLobby(match::kLobbyName);
  runNet(0.2);
  if (create) {
    client().createRoom(
        match::roomOptions(room, static_cast<uint8_t>(maxPlayers), match::roomCode(), match::betValue()));
  } else {
    client().joinRoom(room);
  }
  return until([&] { return client().inRoom(); }, 10);
}

RacePeer& MpNetRace::addRacePeer(const std::string& nick, bool master) {
  // Held by pointer so that the returned reference stays valid when more peers are added.
  auto rp = std::make_unique<RacePeer>();
  rp->peer = &net->addPeer(nick);
  rp->master = master;
  peers.push_back(std::move(rp));
  return *peers.back();
}

void MpNetRace::startMatch(bool online, const std::function<void()>& meanwhile) {
  match::MatchStart ms;
  ms.started = true;
  ms.onlineMode = online;
  ms.players = client().players();
  actors.clear();
  for (auto& p : ms.players) actors.push_back(p.actorNumber);
  // Online the total includes the humans: 94 bots and 2 players give 96. A private match has a
  // fixed 2.
  ms.totalBotsCount = online ? GameManager::instance->botsOnlineModeCount + static_cast<int>(ms.players.size()) : 2;
  onlineSession(engine).matchStart = ms;
  // Runs after the player list is taken, so whoever joins during it is in the room but not in the
  // match.
  if (meanwhile) meanwhile();
  engine.loadScene("GamePlayMultiplayer");
}

// Counts matching lines, not occurrences, and relies on the log capture makeNetwork turns on.
int MpNetRace::logged(const std::string& part) {
  int n = 0;
  for (auto& l : engine.log().captured())
    if (l.text.find(part) != std::string::npos) ++n;
  return n;
}

}  // namespace game::test
