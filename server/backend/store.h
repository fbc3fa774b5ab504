#pragma once
// The backend's storage interface: players, devices, sessions and leaderboard values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// A value or an error message; `error` is empty on success.
template <class T>
struct StoreResult {
  T value{};
  std::string error;
  bool ok() const { return error.empty(); }
};

struct UserRecord {
  std::int64_t id = 0;
  std::string userName;
  std::string displayName;
  std::string passwordHash;
};

// A signed-in session: a player's (userId set) or a device's (userId empty).
struct SessionRecord {
  std::optional<std::int64_t> userId;
  std::string userName;
  std::int64_t expiresAt = 0;  // unix seconds
};

struct LeaderboardEntry {
  std::string userName;
  std::int64_t rank = 0;
  std::int64_t value = 0;
};

// How a board keeps a player's value: the best one posted, or the latest.
enum class ScoreMode { Best, Latest };

// One player of a bulk import: a name, a password hash, and a value per board (by board code).
struct PlayerSeed {
  std::string userName;
  std::string passwordHash;
  std::vector<std::pair<std::string, std::int64_t>> values;
};

class Store {
 public:
  virtual ~Store() = default;
  // True while the database answers.
  virtual bool healthy() = 0;
  // Creates a player; the value is the new id, or empty when the user name is taken.
  virtual StoreResult<std::optional<std::int64_t>> createUser(const std::string& userName,
                                                              const std::string& displayName,
                                                              const std::string& passwordHash) = 0;
  virtual StoreResult<std::optional<UserRecord>> findUser(const std::string& userName) = 0;
  // Records a device; the value is true when it was not known before.
  virtual StoreResult<bool> touchDevice(const std::string& deviceId, std::int64_t now) = 0;
  // Stores a session under the hash of its token (the token itself is never stored).
  virtual StoreResult<bool> saveSession(const std::string& tokenHash, const SessionRecord& session,
                                        const std::string& deviceId) = 0;
  virtual StoreResult<std::optional<SessionRecord>> findSession(const std::string& tokenHash) = 0;
  // Offers a value to a board; the value is true when the board's stored value changed.
  virtual StoreResult<bool> submitScore(const std::string& board, std::int64_t userId, const std::string& userName,
                                        std::int64_t value, ScoreMode mode, std::int64_t now) = 0;
  // The same without waiting: `done` runs once the value is durable (or refused), on a thread
  // of the store's, or at once when nothing needs writing.
  virtual void submitScoreAsync(const std::string& board, std::int64_t userId, const std::string& userName,
                                std::int64_t value, ScoreMode mode, std::int64_t now,
                                std::function<void(StoreResult<bool>)> done) {
    done(submitScore(board, userId, userName, value, mode, now));
  }
  // Why the latest write failed, while no write has succeeded since (a full disk, a read-only
  // file); empty when writes work.
  virtual std::string writeFailure() { return {}; }
  // The first `count` entries, highest value first, ties sharing a rank (then ordered by user name).
  virtual StoreResult<std::vector<LeaderboardEntry>> topEntries(const std::string& board, int count) = 0;
  // One player's entry and rank, without scanning the board.
  virtual StoreResult<std::optional<LeaderboardEntry>> playerEntry(const std::string& board,
                                                                   const std::string& userName) = 0;
  // A number that changes whenever the board does, when this process sees every write (memory
  // rank source); empty when other processes may write too.
  virtual std::optional<std::uint64_t> boardVersion(const std::string& board) = 0;
  // Players on a board.
  virtual std::int64_t boardSize(const std::string& board) = 0;
  // Inserts many players in a few transactions (imports and benchmarks); names must be new.
  virtual StoreResult<bool> importPlayers(const std::vector<PlayerSeed>& players, std::int64_t now) = 0;
  // Finishes every queued write and closes the database; later calls fail.
  virtual void close() = 0;
};

// How the store answers a player's rank: the in-memory index (one backend process per
// database) or a COUNT in the database (several processes sharing one PostgreSQL).
enum class RankSource { Memory, Database };

// Opens the store named by a URL: `sqlite:PATH` or `postgresql://…`.
// `sqliteFullSync`: see openSqlite (ignored for PostgreSQL, whose own settings decide).
// `keptTopEntries`: how many first entries per board the memory rank source serves itself.
std::unique_ptr<Store> openStore(const std::string& url, int readConnections, RankSource rankSource, std::string& error,
                                 bool sqliteFullSync = true, size_t keptTopEntries = 1000);

}  // namespace backend
