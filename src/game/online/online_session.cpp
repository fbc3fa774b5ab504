/*
 * Keeps one room-service client for the whole game and translates its state into what the menu
 * shows. The first onlineSession() call builds the session, registers it as an engine service,
 * hooks it to scene loads and creates a kept object whose pump services the client. connect() and
 * disconnect() reset matchStart and set wanted_, which state() uses to tell a lost connection from
 * one the game closed itself.
 */
#include "game/online/online_session.h"

#include <random>

#include "game/services/rooms_endpoint.h"
#include "game/shell/settings.h"
#include "net/faulty_transport.h"
#include "game/shell/player_pref_tag.h"
#include "net/scene_hold.h"

namespace game {

namespace {

// The kept object's pump: the client is serviced once per frame in every scene.
class OnlineSessionPump final : public pc::Behaviour {
 public:
  // Under a full-screen advert the connection still has to be kept.
  OnlineSessionPump() { runsWhilePaused = true; }
  // Looks the session up without creating one, so a pump that runs when the service is gone does
  // nothing.
  void update() override {
    if (OnlineSession* s = existingOnlineSession(engine())) s->service();
  }
  std::string typeName() const override { return "OnlineSessionPump"; }
};

// Picks the transport in order: the factory service if one is set, then the netFault setting, then
// null for the default. Settings text that does not parse is logged and play goes on without
// faults. faultsOn is written only when the faults are really in use.
std::unique_ptr<pc::net::Transport> makeTransport(pc::Engine& engine, std::string& faultsOn) {
  if (auto* f = engine.service<OnlineTransportFactory>(); f && f->make) return f->make();
  // The netFault setting puts a bad network between the game and the room service.
  const std::string text = settings(engine).get(setting::netFault);
  if (text.empty()) return nullptr;  // the client takes the platform's default
  pc::net::LinkFaults faults;
  // The parser gets a pointer to this random seed, so it can put another in its place.
  uint64_t seed = std::random_device{}();
  std::string error;
  if (!pc::net::parseLinkFaults(text, faults, &seed, error)) {
    engine.log().warn("NetworkManager", "netFault ignored: " + error);
    return nullptr;
  }
  engine.log().info("NetworkManager", "network faults on: " + text);
  faultsOn = text;
  return pc::net::makeFaultyTransport(pc::net::makeDefaultTransport(), faults, seed);
}

}  // namespace

const char* connectionStateName(ConnectionState s) {
  switch (s) {
    case ConnectionState::Offline: return "offline";
    case ConnectionState::Connecting: return "connecting";
    case ConnectionState::Connected: return "connected";
    case ConnectionState::InRoom: return "inRoom";
    case ConnectionState::Failed: return "failed";
  }
  return "offline";
}

OnlineSession::OnlineSession(pc::Engine& engine)
    : engine_(engine), client_(std::make_shared<pc::net::Client>(makeTransport(engine, faults_))) {}

// Others may still hold the shared client, so letting go of this reference would not be enough to
// end the connection.
OnlineSession::~OnlineSession() { client_->disconnect(); }

void OnlineSession::connect() {
  matchStart = {};
  const auto* where = engine_.service<RoomsEndpoint>();
  if (!where || where->host.empty() || where->port == 0) {
    engine_.log().info("NetworkManager", "no room service configured: online play is off");
    return;
  }
  // Set before the client starts, so that an attempt that fails at once already reads as Failed
  // and not as Offline.
  wanted_ = true;
  client_->connect(where->host, where->port, engine_.profile().getString(PlayerPrefTag::playerName));
}

void OnlineSession::disconnect() {
  matchStart = {};
  wanted_ = false;
  client_->disconnect();
}

void OnlineSession::setNickName(const std::string& nickName) { client_->setNickName(nickName); }

ConnectionState OnlineSession::state() const {
  using S = pc::net::ClientState;
  switch (client_->state()) {
    // The same client state has two meanings: with wanted_ still true the connection broke or was
    // refused, otherwise the game ended it or never asked for it.
    case S::Disconnected: return wanted_ ? ConnectionState::Failed : ConnectionState::Offline;
    case S::ConnectFailed:
    case S::ConnectTimedOut:
    case S::ConnectionLost:
    case S::Dropped: return wanted_ ? ConnectionState::Failed : ConnectionState::Offline;
    case S::Connecting: return ConnectionState::Connecting;
    case S::InRoom: return ConnectionState::InRoom;
    case S::Connected:
    case S::Joining:
    // Joining and Leaving count as Connected because the client is on the service but not, or no
    // longer, settled in a room.
    case S::Leaving: return ConnectionState::Connected;
  }
  return ConnectionState::Offline;
}

bool OnlineSession::keepsWallClock() const { return wanted_ && client_->isActive(); }

// Unscaled time keeps the client's clock running when the game's time is slowed or stopped.
void OnlineSession::service() { client_->service(engine_.time().unscaledTime()); }

OnlineSession* existingOnlineSession(pc::Engine& engine) { return engine.service<OnlineSession>(); }

OnlineSession& onlineSession(pc::Engine& engine) {
  // This early return makes the set-up below run once, so there is one pump and one scene-load
  // hook per session.
  if (OnlineSession* s = existingOnlineSession(engine)) return *s;
  auto session = std::make_shared<OnlineSession>(engine);
  // Registered before the pump exists, because the pump finds the session through this service.
  engine.setService<OnlineSession>(session);
  // The menu's disconnect and nick name go here, unless something else already took them.
  if (!engine.service<MenuMultiplayer>()) engine.setService<MenuMultiplayer>(session);
  pc::net::holdMessagesDuringSceneLoads(engine, session->sharedClient());
  pc::GameObject* pump = engine.createObject("OnlineSession");
  pump->dontDestroyOnLoad();
  pump->addComponent<OnlineSessionPump>();
  return *session;
}

}  // namespace game
