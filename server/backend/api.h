#pragma once
// The HTTP+JSON routes of the backend: sign-in, registration, events, leaderboards, health,
// metrics and the public leaderboard page.

#include "backend/config.h"
#include "backend/metrics.h"
#include "backend/passwords.h"
#include "backend/rate_limiter.h"
#include "backend/session_cache.h"
#include "backend/store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace backend {

class Api {
public:
  Api(const Config& config, Store& store);
  // Registers every route, the rate limits and the JSON error answers on `server`.
  void install(httplib::Server& server);

private:
  void deviceAuth(const httplib::Request& req, httplib::Response& res);
  void registerPlayer(const httplib::Request& req, httplib::Response& res);
  void login(const httplib::Request& req, httplib::Response& res);
  void logEvent(const httplib::Request& req, httplib::Response& res);
  void leaderboard(const httplib::Request& req, httplib::Response& res);
  void playerRank(const httplib::Request& req, httplib::Response& res);
  void health(const httplib::Request& req, httplib::Response& res);
  void metrics(const httplib::Request& req, httplib::Response& res);
  // Issues a session for a player (userId set) or a device and answers with its token.
  bool issueSession(httplib::Response& res, std::optional<std::int64_t> userId, const std::string& userName,
                    const std::string& deviceId, nlohmann::json answer);
  const BoardConfig* board(const std::string& shortCode) const;

  const Config& config_;
  Store& store_;
  Metrics metrics_;
  PasswordHasher hasher_;
  RateLimiter authLimit_;
  RateLimiter requestLimit_;
  SessionCache sessions_;
  // The last answer per (board, entry count), reused while the board's version is unchanged.
  struct CachedList {
    std::uint64_t version;
    std::string body;
  };
  std::mutex listCacheMutex_;
  std::map<std::pair<std::string, int>, CachedList> listCache_;
};

// Writes {"error": {"code", "message"[, "field"]}} with `status`.
void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message,
               const std::string& field = "");

} // namespace backend
