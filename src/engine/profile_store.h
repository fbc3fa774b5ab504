#pragma once
// The persistent key-value store of ints, floats and strings. A write is visible to every
// later read at once and durable without a save call. A key keeps the type of its last
// write; reading it as another type gives that type's default (0, 0.0, "").
//
// The disk may refuse writes (a read-only folder, a full disk): the store then keeps every
// value in memory, says once in the log that it cannot save, reports itself degraded, and
// writes what it holds when retryWrites() finds the disk willing again. The game never sees
// an exception from a write.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/log.h"
#include "base/result.h"

namespace pc {

class ProfileStore {
 public:
  using Value = std::variant<int, float, std::string>;
  virtual ~ProfileStore() = default;

  bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.f) const;
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  void setInt(const std::string& key, int v) { put(key, v); }
  void setFloat(const std::string& key, float v) { put(key, v); }
  void setString(const std::string& key, const std::string& v) { put(key, v); }
  const std::unordered_map<std::string, Value>& all() const { return values_; }

  // True while some values live only in memory because the disk refused them.
  bool degraded() const { return degraded_; }
  // Why the store is degraded (only meaningful while it is).
  const Error& lastError() const { return error_; }
  // Values written since the disk last refused, waiting to be saved.
  size_t pendingWrites() const { return pending_.size(); }
  // Tries to save what is pending, quietly; ok when nothing is pending any more.
  Result<void> retryWrites();
  // Where the failing episode's one log line and the recovery line go.
  void setLog(Log* log) { log_ = log; }
  // Where the profile lives, for messages ("" for a store in memory).
  virtual std::string location() const { return ""; }

 protected:
  // Makes one write durable; called after the in-memory value is updated.
  virtual Result<void> persist(const std::string& key, const Value& v) = 0;
  // Makes the current values of `keys` durable at once (all or none). By default one by one.
  virtual Result<void> persistAll(const std::vector<std::string>& keys);
  // The store begins degraded: it could read (or start) a profile but cannot write it, and
  // every value it holds is to be saved once it can.
  void startDegraded(Error why);
  std::unordered_map<std::string, Value> values_;

 private:
  void put(const std::string& key, Value v);
  void writeFailed(Error why);

  bool degraded_ = false;
  Error error_;
  std::set<std::string> pending_;  // ordered, so a retry writes in a stable order
  Log* log_ = nullptr;
};

// Keeps everything in memory: tests and runs that must not touch the disk.
class MemoryProfileStore final : public ProfileStore {
 protected:
  Result<void> persist(const std::string&, const Value&) override { return {}; }
};

// A fresh profile in memory that can never be saved (its every retry fails with `why`): for
// a profile file that could not be read nor moved out of the way.
std::unique_ptr<ProfileStore> makeUnsavedProfileStore(Error why);

// Opens (creating it if needed) the SQLite profile at `path`. A file that is not a profile
// gives an error with code Corrupt (the caller decides what to do with the file); a profile
// that can be read but not written, or a folder where none can be made, gives a degraded
// store holding what could be read. Other failures give their error.
Result<std::unique_ptr<ProfileStore>> openSqliteProfileStore(const std::string& path);

// Moves a profile file that cannot be read (and its -wal and -shm companions) aside to
// "PATH.corrupt-YYYYMMDD-HHMMSS" (UTC) and returns the new name; never deletes anything.
Result<std::string> setAsideProfileFile(const std::string& path);

}  // namespace pc
