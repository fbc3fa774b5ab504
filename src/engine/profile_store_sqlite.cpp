// The profile as an SQLite file: one row per key, each write its own committed transaction
// in WAL mode with full sync, so an acknowledged write survives a crash or kill and a torn
// write is rolled back rather than corrupting the file.
#include <sqlite3.h>

#include <stdexcept>

#include "engine/profile_store.h"

namespace pc {
namespace {

enum : int { kInt = 0, kFloat = 1, kString = 2 };

class SqliteProfileStore final : public ProfileStore {
 public:
  explicit SqliteProfileStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw std::runtime_error("cannot open profile '" + path + "': " + msg);
    }
    sqlite3_busy_timeout(db_, 2000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS profile (key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
         "ival INTEGER, fval REAL, sval TEXT)");
    load();
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO profile(key, type, ival, fval, sval) VALUES (?, ?, ?, ?, ?)",
                           -1, &upsert_, nullptr) != SQLITE_OK)
      fail("prepare");
  }
  ~SqliteProfileStore() override {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }

 protected:
  void persist(const std::string& key, const Value& v) override {
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&v)) {
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int64(upsert_, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      sqlite3_bind_int(upsert_, 2, kFloat);
      sqlite3_bind_double(upsert_, 4, static_cast<double>(*f));
    } else {
      auto& s = std::get<std::string>(v);
      sqlite3_bind_int(upsert_, 2, kString);
      sqlite3_bind_text(upsert_, 5, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE) fail("write '" + key + "'");
  }

 private:
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw std::runtime_error(std::string("profile: ") + msg);
    }
  }
  void load() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, ival, fval, sval FROM profile", -1, &st, nullptr) != SQLITE_OK)
      fail("read");
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      switch (sqlite3_column_int(st, 1)) {
        case kInt: values_[key] = static_cast<int>(sqlite3_column_int64(st, 2)); break;
        case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(st, 3)); break;
        default: {
          auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
          values_[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 4)));
        }
      }
    }
    sqlite3_finalize(st);
  }
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("profile: cannot " + what + ": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace

std::unique_ptr<ProfileStore> openSqliteProfileStore(const std::string& path) {
  return std::make_unique<SqliteProfileStore>(path);
}

}  // namespace pc
