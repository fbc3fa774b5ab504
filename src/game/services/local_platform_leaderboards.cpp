/*
 * Stands in for a platform's leaderboard service with boards held in memory and, given a folder,
 * in a text file. Each board maps a user to a best score; the constructor loads the file and every
 * improved score rewrites it. State changes at once, while callbacks are posted to the engine and
 * run after the call returns. Scores are accepted only after a successful authenticate().
 */
#include "game/services/local_platform_leaderboards.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace game {

namespace {
// Ids are stored tab-separated, one score a line; tabs and line breaks cannot be stored.
bool storable(const std::string& s) { return !s.empty() && s.find_first_of("\t\r\n") == std::string::npos; }
}  // namespace

// An empty folder leaves path_ empty, which skips loading and turns save() into a no-op.
LocalPlatformLeaderboards::LocalPlatformLeaderboards(pc::Engine& engine, std::string folder, std::string localUser)
    : engine_(engine), user_(std::move(localUser)) {
  if (!folder.empty()) {
    path_ = folder + "/" + kFileName;
    load();
  }
}

// The sign-in takes effect before the callback runs. A refused attempt does not undo an earlier
// successful one.
void LocalPlatformLeaderboards::authenticate(std::function<void(bool)> done) {
  ++signInAttempts_;
  bool ok = !refuse_;
  if (ok) signedIn_ = true;
  engine_.post([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

void LocalPlatformLeaderboards::reportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) {
  bool ok = signedIn_ && storable(boardId);
  if (ok) {
    ++reports_;
    // A new entry starts at 0, so a first score of 0 or less adds the user to the board without
    // being saved. After a 5, a report of 3 still answers true but leaves the 5 in place.
    int64_t& best = boards_[boardId][user_];
    if (score > best) {
      best = score;
      save();
    }
  }
  engine_.post([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

void LocalPlatformLeaderboards::loadScores(const std::string& boardId,
                                           std::function<void(const std::vector<PlatformScore>&)> done) {
  std::vector<PlatformScore> scores;
  auto it = boards_.find(boardId);
  if (it != boards_.end())
    for (auto& [user, value] : it->second) scores.push_back(PlatformScore{user, value, 0});
  std::stable_sort(scores.begin(), scores.end(),
                   [](const PlatformScore& a, const PlatformScore& b) { return a.value > b.value; });
  // Ranks follow position, so ties get different ranks: 50, 50, 20 become 1, 2, 3.
  for (size_t i = 0; i < scores.size(); ++i) scores[i].rank = static_cast<int>(i) + 1;
  engine_.post([done = std::move(done), scores = std::move(scores)] {
    if (done) done(scores);
  });
}

// Uses find() so that asking never creates an entry; 0 can mean either an unknown board or user,
// or a stored 0.
int64_t LocalPlatformLeaderboards::bestScore(const std::string& board, const std::string& user) const {
  auto b = boards_.find(board);
  if (b == boards_.end()) return 0;
  auto u = b->second.find(user);
  return u == b->second.end() ? 0 : u->second;
}

void LocalPlatformLeaderboards::load() {
  std::ifstream in(path_);
  if (!in) return;  // no boards yet
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string board, user, value;
    // A line with fewer than three fields, such as a blank one, is skipped without a warning.
    if (!std::getline(fields, board, '\t') || !std::getline(fields, user, '\t') || !std::getline(fields, value))
      continue;
    try {
      // stoll throws on text that is not a number or is out of range; it runs before the map is
      // touched, so a bad line adds no entry.
      boards_[board][user] = std::stoll(value);
    } catch (const std::exception&) {
      engine_.log().warn("LeaderboardManager", "skipping a malformed line in " + path_);
    }
  }
}

void LocalPlatformLeaderboards::save() const {
  if (path_.empty()) return;
  // Written beside the file and renamed over it, so a crash never leaves half a file.
  const std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) {
      engine_.log().warn("LeaderboardManager", "cannot write " + tmp);
      return;
    }
    for (auto& [board, users] : boards_)
      for (auto& [user, value] : users)
        if (storable(board) && storable(user)) out << board << '\t' << user << '\t' << value << '\n';
    out.flush();
    // Flushing first brings out write errors, and on failure the previous file stays untouched.
    // Leaving this block closes the stream before the rename.
    if (!out) return;
  }
  std::rename(tmp.c_str(), path_.c_str());
}

}  // namespace game
