#include "game/services/unavailable_backend.h"

#include "base/secret.h"

#include "game/shell/settings.h"

namespace game {

namespace {
const char* kUnavailable = "{\"error\":{\"service\":\"unavailable\"}}";
}

void UnavailableBackend::onAvailable(std::function<void(bool)> fn) {
  engine_.post([fn] { fn(false); });
}

void UnavailableBackend::authenticateDevice(std::function<void(const BackendAuthAnswer&)> done) {
  engine_.post([done] { done({true, kUnavailable, "", ""}); });
}

void UnavailableBackend::authenticate(const std::string&, const std::string&,
                                      std::function<void(const BackendAuthAnswer&)> done) {
  engine_.post([done] { done({true, kUnavailable, "", ""}); });
}

void UnavailableBackend::registerPlayer(const std::string&, const std::string&, const std::string&,
                                        std::function<void(const BackendAuthAnswer&)> done) {
  engine_.post([done] { done({true, kUnavailable, "", ""}); });
}

void UnavailableBackend::logEvent(const std::string&, const std::map<std::string, std::string>&,
                                  std::function<void(const BackendEventAnswer&)> done) {
  engine_.post([done] { done({true, kUnavailable}); });
}

void UnavailableBackend::leaderboard(const std::string&, int,
                                     std::function<void(const BackendLeaderboardAnswer&)> done) {
  engine_.post([done] { done({true, kUnavailable, {}}); });
}

BackendService& backendService(pc::Engine& engine) {
  if (auto* b = engine.service<BackendService>()) return *b;
  engine.setService<BackendService>(std::make_shared<UnavailableBackend>(engine));
  return *engine.service<BackendService>();
}

std::string accountPassword(pc::Engine& engine) {
  // A configured password wins and is not copied into the profile, so clearing the setting brings
  // the stored secret back.
  std::string configured = settings(engine).get(setting::accountPassword);
  if (!configured.empty()) return configured;
  auto& profile = engine.profile();
  const char* key = "accountSecret";
  std::string secret = profile.getString(key);
  // A missing or short secret is replaced, and the new one is stored so later calls return the
  // same password. An empty result is returned but not stored, so the next call tries again.
  if (secret.size() < 32) {
    secret = pc::makeInstallationSecret();
    if (!secret.empty()) profile.setString(key, secret);
  }
  return secret;
}

}  // namespace game
