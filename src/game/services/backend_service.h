#pragma once
// The hosted game backend as the game sees it: every answer arrives as a callback on the main
// thread. Implementations: the HTTP client of our own backend (wired by the app) and
// UnavailableBackend, which answers every request with an error.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct BackendAuthAnswer {
  bool hasErrors = false;
  std::string errorsJson;  // the errors as JSON text when hasErrors
  std::string displayName;
  std::string userName;  // the signed-in account's user name, when the answer names it
};

struct BackendEntry {
  std::string userName;
  std::optional<int> rank;
  std::map<std::string, std::string> attributes;  // attribute name -> value as text
};

struct BackendLeaderboardAnswer {
  bool hasErrors = false;
  std::string errorsJson;
  std::vector<BackendEntry> entries;
};

struct BackendEventAnswer {
  bool hasErrors = false;
  std::string errorsJson;
};

class BackendService {
 public:
  virtual ~BackendService() = default;
  // Subscribes to availability: called with the service's state whenever it is known.
  virtual void onAvailable(std::function<void(bool)> fn) = 0;
  virtual void authenticateDevice(std::function<void(const BackendAuthAnswer&)> done) = 0;
  virtual void authenticate(const std::string& userName, const std::string& password,
                            std::function<void(const BackendAuthAnswer&)> done) = 0;
  virtual void registerPlayer(const std::string& displayName, const std::string& userName, const std::string& password,
                              std::function<void(const BackendAuthAnswer&)> done) = 0;
  virtual void logEvent(const std::string& eventKey, const std::map<std::string, std::string>& attributes,
                        std::function<void(const BackendEventAnswer&)> done) = 0;
  virtual void leaderboard(const std::string& shortCode, int entryCount,
                           std::function<void(const BackendLeaderboardAnswer&)> done) = 0;
};

// No backend reachable: availability false, every request answered with an error, on the
// main thread at the next frame (through the engine's queue).
class UnavailableBackend;

}  // namespace game
