#pragma once
// The online race on the simulated network: the game client under test (the game's own
// OnlineSession over a simulated transport, stepped with the engine on the network's fake
// clock) and scripted peers that speak the race protocol (RacePeer), in one room.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/game_play_multiplayer.h"
#include "net/sim/faults.h"
#include "race_fixture.h"
#include "server/rooms/sim_network.h"

namespace game::test {

// A human player of the match played by a script: answers Initialize with its character,
// creates its chicken once every character is in, says playerSpawned 1 s later, then reports a
// distance every 0.1 s from the start of the race, walking at `speed`, and dies at `dieAfter`
// seconds of race. As the master it also draws the seeds and sends the result rows.
struct RacePeer {
  pc::net::sim::ScriptedPeer* peer = nullptr;
  int character = 3;
  int rank = -1;
  float speed = 4.f;
  float dieAfter = 6.f;        // seconds after its countdown ended
  bool sendsCharacter = true;  // false: silent after joining (left the scene, lost its messages)
  bool sendsSpawned = true;
  bool master = false;
  bool rowsAtOwnDeath = false;  // a master whose race ended before the others heard it
  int seeds[3] = {17, 230, 401};
  // Result rows the master sends when the race has ended for it (name, distance).
  std::vector<std::pair<std::string, float>> rows;

  // ---- what it saw and did ----
  int entry = -1;
  int humans = 0;
  int32_t chickenView = 0;
  bool initialized = false, initializeSent = false, spawnedSent = false, died = false, statsSent = false;
  double spawnAt = -1, raceStartAt = -1, nextReportAt = 0, statsAt = -1;
  float distance = 0;
  size_t seen = 0;  // calls handled so far
  int charactersIn = 0, spawnedIn = 0, diedIn = 0;

  // One step at fake time `now`, with the match's starting actors sorted.
  void tick(double now, const std::vector<int32_t>& actors);
  void send(const std::string& method, const pc::net::Args& args, bool buffered = false);
};

class MpNetRace : public MpRaceFixture {
 public:
  // The network with `faults` on every link (the game's too) and `seed`.
  void makeNetwork(const pc::net::sim::LinkFaults& faults = {}, uint64_t seed = 5);
  // Connects the game client and, when `create`, makes the room it then is master of; else it
  // joins `room` (made by a peer). Returns false when that did not happen in time.
  bool gameIntoRoom(bool create, const std::string& room = "4711_C0_Private", int maxPlayers = 2);
  RacePeer& addRacePeer(const std::string& nick, bool master = false);
  // Every player of the room is in the match: the hand-over a master's changeScene makes.
  // `meanwhile` runs between the hand-over and the scene load (the loading screen's seconds).
  void startMatch(bool online, const std::function<void()>& meanwhile = {});
  // Steps the network (and with it the engine) until `done` or `seconds` of fake time pass.
  bool until(const std::function<bool()>& done, double seconds) { return net->runUntil(done, seconds); }
  void runNet(double seconds) { net->runFor(seconds); }
  pc::net::Client& client();
  // Log lines the race wrote with `part` in them.
  int logged(const std::string& part);

  std::unique_ptr<pc::rooms::SimNetwork> net;
  std::vector<std::unique_ptr<RacePeer>> peers;
  std::vector<int32_t> actors;  // the match's players, sorted
};

}  // namespace game::test
