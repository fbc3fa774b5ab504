#pragma once
// The connection of online play, game-wide: one room-service client that outlives scene loads
// (the menu's lobby and the race scene use the same one), pumped once per frame by a kept
// object, holding incoming messages across scene loads, and the hand-over from the lobby to the
// race (`matchStart`). Reach it with onlineSession(engine).
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "game/online/match_protocol.h"
#include "game/shell/main_menu.h"
#include "net/client.h"
#include "net/transport.h"

namespace game {

// Makes the online client's transport; set it as an engine service to put the game on another
// network (the tests' simulated one). Without it the platform's default transport is used.
struct OnlineTransportFactory {
  std::function<std::unique_ptr<pc::net::Transport>()> make;
};

// The state of the connection as the menu sees it.
enum class ConnectionState {
  Offline,     // never connected, or disconnected by the game
  Connecting,  // asked to connect, no answer yet
  Connected,   // connected to the service, not in a room
  InRoom,      // in a room (lobby or race)
  Failed,      // the connection could not be made or was lost
};
const char* connectionStateName(ConnectionState s);

class OnlineSession final : public MenuMultiplayer {
 public:
  explicit OnlineSession(pc::Engine& engine);
  ~OnlineSession() override;

  pc::net::Client& client() { return *client_; }
  const std::shared_ptr<pc::net::Client>& sharedClient() const { return client_; }

  // Connects with the stored settings: the RoomsEndpoint service's host and port, the stored
  // "PlayerName" as nick name. Logs and stays offline when no room service is configured.
  void connect();
  void disconnect() override;
  void setNickName(const std::string& nickName) override;
  ConnectionState state() const;
  // True from a connect until the game disconnects or the connection fails: the other clients
  // are real processes, so a headless run must keep its game time to the wall clock.
  bool keepsWallClock() const;

  // The network faults the netFault setting put on the connection ("" when none).
  const std::string& faults() const { return faults_; }

  // Sends what was queued, receives and runs the callbacks (the kept pump calls it every frame).
  void service();

  // The players and bot count of the match the master started (filled by NetworkManager's
  // `changeScene`, read by the race scene); cleared by every connect and disconnect.
  match::MatchStart matchStart;

 private:
  pc::Engine& engine_;
  std::string faults_;  // filled while client_ is made, so declared before it
  std::shared_ptr<pc::net::Client> client_;
  bool wanted_ = false;  // connect() was asked and no disconnect() since
};

// The engine's online session, made on first use (with its kept pump object).
OnlineSession& onlineSession(pc::Engine& engine);
// The session when one was made, else null (for probes that must not make one).
OnlineSession* existingOnlineSession(pc::Engine& engine);

}  // namespace game
