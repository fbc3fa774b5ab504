#pragma once
// The game-wide platform-leaderboard manager: signs the local user in to the platform's
// leaderboards, reports the endless and multiplayer scores, and logs the user's rank.
#include <functional>
#include <string>

#include "engine/object.h"
#include "game/services/platform_leaderboards.h"

namespace game {

class LeaderboardManager final : public pc::Behaviour {
 public:
  static LeaderboardManager* instance;

  std::string leaderboardIDAndroid_Endless = "leaderboardIDAndroid";
  std::string leaderboardIDAndroid_Multiplayer = "leaderboardIDAndroid";
  std::string leaderboardIDiOS_Endless = "leaderboardIDiOS";  // declared for iOS; nothing reads them
  std::string leaderboardIDiOS_Multiplayer = "leaderboardIDiOS";
  std::string leaderboardID_Endless, leaderboardID_Multiplayer;
  // The latest rank lookups of getRank.
  int rank = 0;
  int newRank = 0;

  LeaderboardManager();
  void authenticatePlayer();
  void showLeaderboard_Endless();
  void showLeaderboard_Multiplayer();
  void createLeaderboard_Endless() {}
  void createLeaderboard_Multiplayer() {}
  void ReportScoreToLeaderboard_Endless(int score);
  void ReportScoreToLeaderboard_Multiplayer(int gamesWinCount);
  const std::string& getLeaderboardID_Endless() const { return leaderboardIDAndroid_Endless; }
  const std::string& getLeaderboardID_Multiplayer() const { return leaderboardIDAndroid_Multiplayer; }
  // Looks `user` up on the endless board; `rankCallback` gets the rank when the user is found.
  void GetUserRank(const std::string& user, std::function<void(int)> rankCallback);
  void getRank();

  PlatformLeaderboards* service() const { return service_; }

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "LeaderboardManager"; }

 private:
  // Logs `postedMessage` when the platform took the score, `failedMessage` when it refused it.
  void report(int score, const std::string& board, const char* postedMessage, const char* failedMessage);
  PlatformLeaderboards* service_ = nullptr;
};

// The platform leaderboards the engine carries: one set by the app, or the local one (kept in
// the ProfileFolder service's folder).
PlatformLeaderboards& platformLeaderboards(pc::Engine& engine);

}  // namespace game
