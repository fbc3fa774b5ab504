#pragma once
// The backend when none can be reached: unavailable, and every request answered with an
// error on the main thread at the next frame.
#include "engine/engine.h"
#include "game/services/backend_service.h"

namespace game {

class UnavailableBackend final : public BackendService {
 public:
  explicit UnavailableBackend(pc::Engine& engine) : engine_(engine) {}
  void onAvailable(std::function<void(bool)> fn) override;
  void authenticateDevice(std::function<void(const BackendAuthAnswer&)> done) override;
  void authenticate(const std::string&, const std::string&,
                    std::function<void(const BackendAuthAnswer&)> done) override;
  void registerPlayer(const std::string&, const std::string&, const std::string&,
                      std::function<void(const BackendAuthAnswer&)> done) override;
  void logEvent(const std::string&, const std::map<std::string, std::string>&,
                std::function<void(const BackendEventAnswer&)> done) override;
  void leaderboard(const std::string&, int, std::function<void(const BackendLeaderboardAnswer&)> done) override;

 private:
  pc::Engine& engine_;
};

// The engine's backend service; an UnavailableBackend is installed when none was.
BackendService& backendService(pc::Engine& engine);

// The account password for backend sign-in: the "accountPassword" setting when set, else
// this installation's own random secret, made on first use and kept in the profile.
std::string accountPassword(pc::Engine& engine);

}  // namespace game
