#include "app/services.h"

#include "app/embedded_servers.h"
#include "app/http_backend.h"
#include "base/secret.h"
#include "game/art/art_library.h"
#include "game/services/profile_folder.h"
#include "game/services/rooms_endpoint.h"
#include "game/shell/settings.h"

namespace app {

Services::Services() = default;
Services::~Services() = default;

void Services::setProfileFolder(pc::Engine& engine, const std::string& dir) {
  profileDir_ = dir;
  engine.setService(std::make_shared<game::ProfileFolder>(game::ProfileFolder{dir}));
}

namespace {
// This installation's device id for the backend, made once and kept in the profile.
std::string deviceId(pc::Engine& engine) {
  std::string id = engine.profile().getString("deviceId");
  if (id.empty()) {
    id = pc::makeInstallationSecret();
    if (!id.empty()) engine.profile().setString("deviceId", id);
  }
  return id;
}
}  // namespace

void Services::startEmbeddedBackend(pc::Engine& engine, std::string& url) {
  int port = game::settings(engine).get(game::setting::backendPort);
  url = "http://127.0.0.1:" + std::to_string(port);
  auto started = app::startEmbeddedBackend(port, profileDir_ + "/backend.sqlite");
  if (started.ok()) {
    backend_ = std::move(started).value();
    engine.log().info("App", "game backend started on " + url);
  } else if (started.error().code == pc::Errc::AlreadyServed) {
    engine.log().info("App", "using the game backend on " + url + ": " + started.error().message);
  } else {
    // Nothing of ours answers there: the game runs without a backend rather than talk to it.
    engine.log().warn("App", "no game backend: " + started.error().message);
    url.clear();
  }
}

void Services::startRooms(pc::Engine& engine, bool headless) {
  game::Settings& s = game::settings(engine);
  game::RoomsEndpoint where{s.get(game::setting::roomsHost), static_cast<uint16_t>(s.get(game::setting::roomsPort))};
  // Headless runs use only a configured service (an empty host keeps online play off).
  if (where.host.empty() && !headless) {
    where.host = "127.0.0.1";
    std::string at = "127.0.0.1:" + std::to_string(where.port);
    auto started = app::startEmbeddedRooms(where.port, static_cast<uint16_t>(s.get(game::setting::roomsWebSocketPort)));
    if (started.ok()) {
      rooms_ = std::move(started).value();
      engine.log().info("App", "room service started on " + at);
    } else if (started.error().code == pc::Errc::AlreadyServed) {
      engine.log().info("App", "using the room service on " + at + ": " + started.error().message);
    } else {
      // The game still tries to connect when the player goes online, and says it failed then.
      engine.log().warn("App", "no room service: " + started.error().message);
    }
  }
  engine.setService(std::make_shared<game::RoomsEndpoint>(where));
}

void Services::install(pc::Engine& engine, bool headless) {
  art::installArt(engine, !headless);
  startRooms(engine, headless);
  std::string url = game::settings(engine).get(game::setting::backendUrl);
  if (url.empty() && !headless && !profileDir_.empty()) startEmbeddedBackend(engine, url);
  if (!url.empty())
    engine.setService<game::BackendService>(std::make_shared<HttpBackend>(engine, url, deviceId(engine)));
}

void Services::shutdown(pc::Engine& engine) {
  engine.setService<game::BackendService>(nullptr);
  if (backend_) backend_->stop();
  backend_.reset();
  if (rooms_) rooms_->stop();
  rooms_.reset();
}

}  // namespace app
