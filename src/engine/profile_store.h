#pragma once
// The persistent key-value store of ints, floats and strings. A write is visible to every
// later read at once and durable without a save call. A key keeps the type of its last
// write; reading it as another type gives that type's default (0, 0.0, "").
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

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

 protected:
  // Makes one write durable; called after the in-memory value is updated.
  virtual void persist(const std::string& key, const Value& v) = 0;
  std::unordered_map<std::string, Value> values_;

 private:
  void put(const std::string& key, Value v);
};

// Keeps everything in memory: tests and runs that must not touch the disk.
class MemoryProfileStore final : public ProfileStore {
 protected:
  void persist(const std::string&, const Value&) override {}
};

// Opens (creating it if needed) the SQLite profile at `path`. Throws std::runtime_error with
// a clear message when the file cannot be opened or is not a profile.
std::unique_ptr<ProfileStore> openSqliteProfileStore(const std::string& path);

}  // namespace pc
