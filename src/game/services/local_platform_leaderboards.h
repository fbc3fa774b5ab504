#pragma once
// The platform leaderboards kept on this machine: the local user signs in at once, each board
// keeps every user's best score, and the boards live in a file of the profile folder (in
// memory when there is none). Answers arrive at the next frame.
#include <map>
#include <string>

#include "engine/engine.h"
#include "game/services/platform_leaderboards.h"

namespace game {

class LocalPlatformLeaderboards final : public PlatformLeaderboards {
 public:
  static constexpr const char* kFileName = "platform_leaderboards.txt";

  // `folder` empty keeps the boards in memory only.
  LocalPlatformLeaderboards(pc::Engine& engine, std::string folder, std::string localUser = "local-player");

  bool isAuthenticated() const override { return signedIn_; }
  std::string userId() const override { return signedIn_ ? user_ : std::string(); }
  void authenticate(std::function<void(bool)> done) override;
  void reportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
  void loadScores(const std::string& boardId, std::function<void(const std::vector<PlatformScore>&)> done) override;

  // Test control: the next sign-in attempts are refused.
  void refuseSignIns(bool refuse) { refuse_ = refuse; }
  void signOut() { signedIn_ = false; }
  int signInAttempts() const { return signInAttempts_; }
  int reports() const { return reports_; }
  // Best score of `user` on `board` (0 when none).
  int64_t bestScore(const std::string& board, const std::string& user) const;
  const std::string& filePath() const { return path_; }

 private:
  void load();
  void save() const;

  pc::Engine& engine_;
  std::string path_;
  std::string user_;
  bool signedIn_ = false;
  bool refuse_ = false;
  int signInAttempts_ = 0;
  int reports_ = 0;
  std::map<std::string, std::map<std::string, int64_t>> boards_;  // board -> user -> best
};

}  // namespace game
