#pragma once
// The game's backend interface over our HTTP backend: requests go out on the HTTP client's
// worker thread, answers come back to the game on the main thread.
#include <memory>
#include <string>

#include "engine/engine.h"
#include "game/services/backend_service.h"
#include "net/http/backend_api.h"

namespace app {

class HttpBackend final : public game::BackendService {
 public:
  HttpBackend(pc::Engine& engine, const std::string& baseUrl, std::string deviceId);
  ~HttpBackend() override;

  void onAvailable(std::function<void(bool)> fn) override;
  void authenticateDevice(std::function<void(const game::BackendAuthAnswer&)> done) override;
  void authenticate(const std::string& userName, const std::string& password,
                    std::function<void(const game::BackendAuthAnswer&)> done) override;
  void registerPlayer(const std::string& displayName, const std::string& userName, const std::string& password,
                      std::function<void(const game::BackendAuthAnswer&)> done) override;
  void logEvent(const std::string& eventKey, const std::map<std::string, std::string>& attributes,
                std::function<void(const game::BackendEventAnswer&)> done) override;
  void leaderboard(const std::string& shortCode, int entryCount,
                   std::function<void(const game::BackendLeaderboardAnswer&)> done) override;

 private:
  // Hands `fn` to the main thread unless this adapter has been shut down meanwhile.
  void toMain(std::function<void()> fn);

  pc::Engine& engine_;
  std::string deviceId_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
  std::unique_ptr<pc::http::BackendApi> api_;
};

// The parts of an HTTP answer the game's callbacks look at.
game::BackendAuthAnswer authAnswerFrom(const pc::http::HttpJsonResponse& r);
game::BackendLeaderboardAnswer leaderboardAnswerFrom(const pc::http::HttpJsonResponse& r);

}  // namespace app
