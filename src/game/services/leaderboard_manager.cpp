/*
 * Keeps one manager object alive across scenes and routes sign-in, scores and rank lookups through
 * the PlatformLeaderboards service the engine carries. start() fetches that service, and until
 * then the sign-in, report and rank methods return without doing anything. A report made while
 * signed out signs in first and sends the score from the sign-in's answer. Answers may arrive long
 * after the request, so the callbacks hold a Ref to the manager and check it before touching any
 * member.
 */
#include "game/services/leaderboard_manager.h"

#include "engine/engine.h"
#include "game/services/local_platform_leaderboards.h"
#include "game/services/profile_folder.h"

namespace game {

LeaderboardManager* LeaderboardManager::instance = nullptr;

namespace {
constexpr const char* kTag = "LeaderboardManager";
}

// The first call decides which service is used, so an app with its own must set it earlier. The
// local one is registered under both types: PlatformLeaderboards is what the next call finds, and
// LocalPlatformLeaderboards gives access to the concrete class. With no ProfileFolder service the
// folder stays empty and scores live in memory only.
PlatformLeaderboards& platformLeaderboards(pc::Engine& engine) {
  if (auto* p = engine.service<PlatformLeaderboards>()) return *p;
  std::string folder;
  if (auto* f = engine.service<ProfileFolder>()) folder = f->path;
  auto local = std::make_shared<LocalPlatformLeaderboards>(engine, folder);
  engine.setService<LocalPlatformLeaderboards>(local);
  engine.setService<PlatformLeaderboards>(std::shared_ptr<PlatformLeaderboards>(local));
  return *local;
}

// These names are what invoke() looks methods up by; start() relies on "getRank" being registered
// here.
LeaderboardManager::LeaderboardManager() {
  registerMethod("getRank", [this] { getRank(); });
  registerMethod("authenticatePlayer", [this] { authenticatePlayer(); });
  registerMethod("showLeaderboard_Endless", [this] { showLeaderboard_Endless(); });
  registerMethod("showLeaderboard_Multiplayer", [this] { showLeaderboard_Multiplayer(); });
}

// The first manager to wake keeps the slot; a later one destroys its own object, and start() then
// ignores it.
void LeaderboardManager::awake() {
  if (!instance)
    instance = this;
  else
    engine().destroy(gameObject());
  gameObject()->dontDestroyOnLoad();
}

// service_ must be set before authenticatePlayer(), which returns at once on null. The board ids
// are copied here, so a change to the Android id fields after this point does not reach reports or
// lookups.
void LeaderboardManager::start() {
  if (instance != this) return;
  service_ = &platformLeaderboards(engine());
  authenticatePlayer();
  leaderboardID_Endless = leaderboardIDAndroid_Endless;
  leaderboardID_Multiplayer = leaderboardIDAndroid_Multiplayer;
  invoke("getRank", 2.f);
}

// Only the manager holding the slot clears it, so removing a duplicate leaves the real instance in
// place.
void LeaderboardManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void LeaderboardManager::authenticatePlayer() {
  if (!service_ || service_->isAuthenticated()) return;
  pc::Ref<LeaderboardManager> self(this);
  service_->authenticate([self](bool ok) {
    if (auto* m = self.get()) m->engine().log().info(kTag, ok ? "success" : "Sign in Failed");
  });
}

void LeaderboardManager::showLeaderboard_Endless() {
  if (service_ && !service_->isAuthenticated()) service_->authenticate({});
}

void LeaderboardManager::showLeaderboard_Multiplayer() {
  if (service_ && !service_->isAuthenticated()) service_->authenticate({});
}

// Sends at once when signed in, otherwise after a successful sign-in; a refused sign-in drops the
// score. The two messages are kept as raw pointers until the answer comes, so pass string literals
// or other text that outlives the request.
void LeaderboardManager::report(int score, const std::string& board, const char* postedMessage,
                                const char* failedMessage) {
  if (!service_) return;
  pc::Ref<LeaderboardManager> self(this);
  // Captures the board id by copy, because the lambda may run after the caller's reference has
  // ended.
  auto send = [self, score, board, postedMessage, failedMessage] {
    auto* m = self.get();
    if (!m) return;
    m->service_->reportScore(score, board, [self, postedMessage, failedMessage](bool ok) {
      auto* mm = self.get();
      if (!mm) return;
      // A refused report is never logged as posted.
      if (ok)
        mm->engine().log().info(kTag, postedMessage);
      else
        mm->engine().log().warn(kTag, failedMessage);
    });
  };
  if (service_->isAuthenticated()) {
    send();
    return;
  }
  service_->authenticate([send](bool ok) {
    if (ok) send();
  });
}

void LeaderboardManager::ReportScoreToLeaderboard_Endless(int score) {
  report(score, leaderboardID_Endless, "Score Posted!", "Score not posted");
}

void LeaderboardManager::ReportScoreToLeaderboard_Multiplayer(int gamesWinCount) {
  report(gamesWinCount, leaderboardID_Multiplayer, "Games Win Count Posted!", "Games Win Count not posted");
}

// The callback runs only on a match: an empty board or an absent user gives no call, so callers
// must not wait for one. With users A at rank 1 and B at rank 2, looking up B calls back with 2.
void LeaderboardManager::GetUserRank(const std::string& user, std::function<void(int)> rankCallback) {
  if (!service_) return;
  pc::Ref<LeaderboardManager> self(this);
  service_->loadScores(leaderboardID_Endless, [self, user, rankCallback](const std::vector<PlatformScore>& scores) {
    auto* m = self.get();
    if (!m) return;
    pc::Log& log = m->engine().log();
    if (scores.empty()) {
      log.info(kTag, "Failed to retrieved score");
      return;
    }
    log.info(kTag, "Retrieved " + std::to_string(scores.size()) + " scores");
    for (const PlatformScore& s : scores) {
      if (s.userId == user) {
        log.error(kTag, std::to_string(s.rank));
        if (rankCallback) rankCallback(s.rank);
        return;
      }
    }
  });
}

void LeaderboardManager::getRank() {
  if (!service_ || service_->isAuthenticated()) return;
  pc::Ref<LeaderboardManager> self(this);
  service_->authenticate([self](bool ok) {
    auto* m = self.get();
    if (!m || !ok) return;
    const std::string id = m->service_->userId();
    // Zero is the value for "not found", since GetUserRank makes no callback in that case.
    m->rank = 0;
    m->GetUserRank(id, [self](int r) {
      if (auto* mm = self.get()) mm->rank = r;
    });
    m->engine().log().info(kTag, id + "'old rank is: " + std::to_string(m->rank));
    m->newRank = 0;
    m->GetUserRank(id, [self](int r) {
      if (auto* mm = self.get()) mm->newRank = r;
    });
    m->engine().log().info(kTag, id + "'new rank is: " + std::to_string(m->newRank));
  });
}

}  // namespace game
