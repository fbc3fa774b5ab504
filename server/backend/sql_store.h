#pragma once
// The Store over SQL: one writer thread that commits queued writes in groups, a pool of
// readers, and the in-memory rank index of every board.

#include "backend/rank_index.h"
#include "backend/sql_connection.h"
#include "backend/store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace backend {

class SqlStore final : public Store {
 public:
  using Opener = std::function<std::unique_ptr<SqlConnection>(std::string& error)>;
  // Opens `readConnections` readers and one writer through `open`, creates the schema and
  // loads the rank index.
  // `keptTopEntries`: how many of each board's first entries the memory index keeps, names
  // included, to serve lists without the database.
  static std::unique_ptr<SqlStore> create(const Opener& open, int readConnections, RankSource rankSource,
                                          std::string& error, size_t keptTopEntries = 1000);
  ~SqlStore() override;

  bool healthy() override;
  StoreResult<std::optional<std::int64_t>> createUser(const std::string& userName, const std::string& displayName,
                                                      const std::string& passwordHash) override;
  StoreResult<std::optional<UserRecord>> findUser(const std::string& userName) override;
  StoreResult<bool> touchDevice(const std::string& deviceId, std::int64_t now) override;
  StoreResult<bool> saveSession(const std::string& tokenHash, const SessionRecord& session,
                                const std::string& deviceId) override;
  StoreResult<std::optional<SessionRecord>> findSession(const std::string& tokenHash) override;
  StoreResult<bool> submitScore(const std::string& board, std::int64_t userId, const std::string& userName,
                                std::int64_t value, ScoreMode mode, std::int64_t now) override;
  void submitScoreAsync(const std::string& board, std::int64_t userId, const std::string& userName, std::int64_t value,
                        ScoreMode mode, std::int64_t now, std::function<void(StoreResult<bool>)> done) override;
  std::string writeFailure() override;
  StoreResult<std::vector<LeaderboardEntry>> topEntries(const std::string& board, int count) override;
  StoreResult<std::optional<LeaderboardEntry>> playerEntry(const std::string& board,
                                                           const std::string& userName) override;
  std::optional<std::uint64_t> boardVersion(const std::string& board) override;
  std::int64_t boardSize(const std::string& board) override;
  StoreResult<bool> importPlayers(const std::vector<PlayerSeed>& players, std::int64_t now) override;
  void close() override;

 private:
  // A write runs inside the writer's transaction; `committed` runs once its transaction is
  // durable, then `finish` with the write's error ("" on success).
  struct Write {
    std::function<std::string(SqlConnection&)> apply;
    std::function<void()> committed;
    std::function<void(const std::string&)> finish;
  };

  SqlStore() = default;
  // Queues a write and waits for its commit; the error, or "".
  std::string write(std::function<std::string(SqlConnection&)> apply, std::function<void()> committed = {});
  // Queues a write; false (nothing queued) when the store is closing.
  bool enqueue(Write w);
  void noteCommit(const std::string& error);
  std::mutex failureMutex_;
  std::string writeFailure_;
  void writerLoop();
  void runBatch(std::vector<Write>& batch);
  void checkpointLoop();
  // Deletes expired sessions, at most once an hour, from the writer thread.
  void removeExpiredSessions();
  std::chrono::system_clock::time_point lastSessionSweep_{};

  // A reader borrowed from the pool for one call.
  class Reader {
   public:
    Reader(SqlStore& store);
    ~Reader();
    SqlConnection* operator->() const { return conn_; }
    explicit operator bool() const { return conn_ != nullptr; }

   private:
    SqlStore& store_;
    SqlConnection* conn_ = nullptr;
  };

  RankIndex& index(const std::string& board);
  std::string loadIndex(SqlConnection& conn);
  // Reads from the writer's connection the top of every board whose kept top fell short.
  void refillTops();
  // The id of a player who holds a value on some board (memory rank source).
  std::optional<std::int64_t> playerId(const std::string& userName);
  void notePlayer(const std::string& userName, std::int64_t userId);

  RankSource rankSource_ = RankSource::Memory;
  SqlDialect dialect_ = SqlDialect::Sqlite;
  std::unique_ptr<SqlConnection> writer_;
  std::vector<std::unique_ptr<SqlConnection>> readers_;
  std::vector<SqlConnection*> idleReaders_;
  std::mutex readersMutex_;
  std::condition_variable readersFree_;

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Write> queue_;
  bool closing_ = false;
  std::thread writerThread_;

  std::unique_ptr<SqlConnection> checkpointer_;
  std::thread checkpointThread_;
  std::atomic<bool> dirty_{false};
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;

  std::mutex indexMutex_;
  std::map<std::string, std::unique_ptr<RankIndex>> indexes_;
  size_t keptTopEntries_ = 1000;
  std::mutex playersMutex_;
  std::unordered_map<std::string, std::int64_t> playerIds_;
  std::atomic<bool> closed_{false};
};

}  // namespace backend
