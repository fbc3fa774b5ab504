#pragma once
// The HTTP+JSON routes of the backend: sign-in, registration, events, leaderboards, health,
// metrics, the public leaderboard page and the browser build.

#include "backend/config.h"
#include "backend/http_server.h"
#include "backend/login_backoff.h"
#include "backend/metrics.h"
#include "backend/passwords.h"
#include "backend/rate_limiter.h"
#include "backend/session_cache.h"
#include "backend/store.h"
#include "backend/web_root.h"
#include "backend/work_pool.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <unordered_set>

namespace backend {

class Api final : public HttpHandler {
 public:
  Api(const Config& config, Store& store);
  ~Api() override;

  void handle(const HttpRequest& request, HttpDone done) override;
  HttpResponse refusal(const HttpRequest& request, int status) override;
  void answered(const HttpRequest& request, const HttpResponse& response, double seconds) override;

  // What the metrics listener serves: /metrics and /healthz, nothing else.
  HttpHandler& metricsHandler() { return metricsHandler_; }
  // Connection counters shown in /metrics.
  void setConnectionStats(std::function<HttpStats()> stats) { connectionStats_ = std::move(stats); }
  // The address a request counts against: the TCP peer, or what a trusted proxy says.
  std::string clientAddress(const HttpRequest& request) const;

 private:
  using Finish = std::function<void(HttpResponse)>;
  void route(const HttpRequest& req, Route route, Finish finish);
  void deviceAuth(const HttpRequest& req, HttpResponse& res);
  void registerPlayer(const HttpRequest& req, HttpResponse& res);
  void login(const HttpRequest& req, HttpResponse& res);
  void logEvent(const HttpRequest& req, Finish finish);
  void leaderboard(const HttpRequest& req, const std::string& shortCode, HttpResponse& res);
  void playerRank(const HttpRequest& req, const std::string& shortCode, HttpResponse& res);
  void health(HttpResponse& res);
  void metrics(HttpResponse& res);
  void page(const HttpRequest& req, HttpResponse& res);
  // Issues a session for a player (userId set) or a device and answers with its token.
  void issueSession(HttpResponse& res, std::optional<std::int64_t> userId, const std::string& userName,
                    const std::string& deviceId, nlohmann::json answer);
  const BoardConfig* board(const std::string& shortCode) const;

  class MetricsHandler final : public HttpHandler {
   public:
    explicit MetricsHandler(Api& api) : api_(api) {}
    void handle(const HttpRequest& request, HttpDone done) override;
    HttpResponse refusal(const HttpRequest& request, int status) override { return api_.refusal(request, status); }
    void answered(const HttpRequest&, const HttpResponse&, double) override {}

   private:
    Api& api_;
  };

  const Config& config_;
  Store& store_;
  Metrics metrics_;
  PasswordHasher hasher_;
  RateLimiter authLimit_;
  RateLimiter requestLimit_;
  LoginBackoff backoff_;
  SessionCache sessions_;
  std::unique_ptr<WebRoot> webRoot_;
  std::string indexPage_;
  std::unordered_set<std::string> trustedProxies_;
  std::function<HttpStats()> connectionStats_;
  MetricsHandler metricsHandler_{*this};
  // The last answer per (board, entry count), reused while the board's version is unchanged.
  struct CachedList {
    std::uint64_t version;
    std::shared_ptr<const std::string> body;  // every answer writes from this one buffer
  };
  std::mutex listCacheMutex_;
  std::map<std::pair<std::string, int>, CachedList> listCache_;
  // Last: its threads finish their jobs (which use everything above) before the rest goes.
  WorkPool pool_;
};

// Writes {"error": {"code", "message"[, "field"]}} with `status`.
void sendError(HttpResponse& res, int status, const std::string& code, const std::string& message,
               const std::string& field = "");
// `text` with every byte outside printable ASCII (and quotes, backslashes) as \xHH: safe to log.
std::string escapeForLog(std::string_view text);

}  // namespace backend
