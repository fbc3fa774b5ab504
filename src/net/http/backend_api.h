#pragma once
// The game backend's calls over HttpJsonClient: availability, device and player sign-in,
// registration, events and leaderboards. It keeps the token of the last successful sign-in
// and sends it with every event. Callbacks run on the client's worker thread.

#include "net/http/http_json_client.h"

#include <map>
#include <mutex>
#include <string>

namespace pc::http {

class BackendApi {
 public:
  explicit BackendApi(HttpJsonClientOptions options);

  // GET /healthz: ok() when the backend answers.
  void available(HttpJsonCallback done);
  // POST /v1/auth/device {deviceId}.
  void authenticateDevice(const std::string& deviceId, HttpJsonCallback done);
  // POST /v1/auth/login {userName, password}: {authToken, displayName} or {error}.
  void authenticate(const std::string& userName, const std::string& password, HttpJsonCallback done);
  // POST /v1/auth/register {displayName, userName, password}: as authenticate.
  void registerPlayer(const std::string& displayName, const std::string& userName, const std::string& password,
                      HttpJsonCallback done);
  // POST /v1/events {eventKey, attributes} with the player's token.
  void logEvent(const std::string& eventKey, const std::map<std::string, std::string>& attributes,
                HttpJsonCallback done);
  // GET /v1/leaderboards/<shortCode>?entryCount=N: {entries: [{userName, rank, <attribute>}]}.
  void leaderboard(const std::string& shortCode, int entryCount, HttpJsonCallback done);
  // The token of the last successful player sign-in or registration ("" before one).
  std::string token() const;

 private:
  // Wraps `done` so a successful sign-in answer stores its token first.
  HttpJsonCallback keepToken(HttpJsonCallback done);

  HttpJsonClient client_;
  mutable std::mutex mutex_;
  std::string token_;
};

}  // namespace pc::http
