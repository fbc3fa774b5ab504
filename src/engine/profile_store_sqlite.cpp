// The profile as an SQLite file: one row per key, each write its own committed transaction
// in WAL mode with full sync, so an acknowledged write survives a crash or kill and a torn
// write is rolled back rather than corrupting the file. When the disk refuses, the store
// carries on in memory (see ProfileStore) and reopens the file on a retry.
#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <system_error>

#include "engine/profile_store.h"

namespace pc {
namespace {

enum : int { kInt = 0, kFloat = 1, kString = 2 };

// The kind of fault behind an SQLite result code; errno where SQLite saw one.
Errc classify(int rc, int systemErrno) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Errc::Corrupt;
    case SQLITE_FULL: return Errc::NoSpace;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Errc::PermissionDenied;
    default: break;
  }
  if (systemErrno) {
    Errc c = Error::codeFromErrno(systemErrno);
    if (c != Errc::Io) return c;
  }
  if ((rc & 0xff) == SQLITE_CANTOPEN) return Errc::PermissionDenied;
  return Errc::Io;
}

class SqliteProfileStore final : public ProfileStore {
 public:
  explicit SqliteProfileStore(std::string path) : path_(std::move(path)) {}
  ~SqliteProfileStore() override { close(); }

  std::string location() const override { return path_; }

  // Opens for writing; with `load`, reads every row into memory first.
  Result<void> openWritable(bool load) {
    close();
    // The folder may be missing (not made yet, or made again after a failure).
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return failClose(rc, "open");
    sqlite3_busy_timeout(db_, 2000);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS profile (key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                            "ival INTEGER, fval REAL, sval TEXT)"}) {
      rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return failClose(rc, "open");
    }
    if (load)
      if (auto r = loadFrom(db_); !r.ok()) {
        close();
        return r;
      }
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO profile(key, type, ival, fval, sval) VALUES (?, ?, ?, ?, ?)",
                            -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) return failClose(rc, "open");
    return {};
  }

  // Reads what an existing file holds without writing anything (a read-only folder cannot
  // hold the WAL's shared-memory file, so the file is read as immutable).
  Result<void> loadReadOnly() {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return {};
    sqlite3* ro = nullptr;
    std::string uri = "file:" + uriPath(path_) + "?immutable=1";
    int rc = sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Result<void> r;
    if (rc != SQLITE_OK)
      r = error(ro, rc, "read");
    else
      r = loadFrom(ro);
    sqlite3_close(ro);
    return r;
  }

  void beginDegraded(Error why) { startDegraded(std::move(why)); }

 protected:
  Result<void> persist(const std::string& key, const Value& v) override {
    if (!db_) return makeError(Errc::Unavailable, "the profile '" + path_ + "' is not open");
    if (auto r = upsert(key, v); !r.ok()) return r;
    return {};
  }

  Result<void> persistAll(const std::vector<std::string>& keys) override {
    if (!db_)
      if (auto r = openWritable(false); !r.ok()) return r;
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return dropAfter(error(db_, rc, "save"));
    for (auto& k : keys) {
      auto r = upsert(k, values_.at(k));
      if (!r.ok()) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return dropAfter(r);
      }
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Result<void> r = error(db_, rc, "save");
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return dropAfter(r);
    }
    return {};
  }

 private:
  static std::string uriPath(const std::string& p) {
    std::string out;
    for (char c : p) {
      if (c == '%' || c == '?' || c == '#') {
        static const char* hex = "0123456789ABCDEF";
        out += '%';
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[c & 15];
      } else {
        out += c;
      }
    }
    return out;
  }

  Result<void> upsert(const std::string& key, const Value& v) {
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
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) {
      auto r = error(db_, rc, "write '" + key + "' to");
      sqlite3_reset(upsert_);
      return r;
    }
    sqlite3_reset(upsert_);
    return {};
  }

  Result<void> loadFrom(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, ival, fval, sval FROM profile", -1, &st, nullptr);
    if (rc != SQLITE_OK) return error(db, rc, "read");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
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
    Result<void> r;
    if (rc != SQLITE_DONE) r = error(db, rc, "read");
    sqlite3_finalize(st);
    return r;
  }

  Error error(sqlite3* db, int rc, const std::string& what) const {
    int sys = db ? sqlite3_system_errno(db) : 0;
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    Errc code = classify(rc, sys);
    // A write the OS cuts short after the file opened is a full disk or a size limit (a
    // partial write leaves no errno behind).
    if (extended == SQLITE_IOERR_WRITE && (sys == 0 || Error::codeFromErrno(sys) == Errc::NoSpace))
      code = Errc::NoSpace;
    if (code != Errc::NoSpace && code != Errc::Corrupt && !folderWritable()) {
      code = Errc::PermissionDenied;
      msg = "the folder is read-only";
    }
    if (code == Errc::NoSpace) msg = "the disk is full";
    return makeError(code, "cannot " + what + " the profile '" + path_ + "': " + msg);
  }

  bool folderWritable() const {
    std::string dir = std::filesystem::path(path_).parent_path().string();
    return access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
  }

  Result<void> failClose(int rc, const std::string& what) {
    Error e = error(db_, rc, what);
    close();
    return e;
  }

  // After a failed save the connection is dropped, so the next retry opens the file afresh
  // (a folder made writable again, a disk with room again).
  Result<void> dropAfter(Result<void> r) {
    close();
    return r;
  }

  void close() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace

namespace {
// A file that does not even start like an SQLite file is refused before SQLite opens it, so
// nothing of it (nor of its companions) is touched.
bool looksLikeSqlite(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // missing or unreadable: SQLite says which
  char head[16] = {};
  in.read(head, sizeof head);
  if (in.gcount() == 0) return true;  // an empty file is an empty database
  return in.gcount() == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}
}  // namespace

Result<std::unique_ptr<ProfileStore>> openSqliteProfileStore(const std::string& path) {
  if (!looksLikeSqlite(path)) return makeError(Errc::Corrupt, "'" + path + "' is not a profile file");
  auto store = std::make_unique<SqliteProfileStore>(path);
  auto opened = store->openWritable(true);
  if (opened.ok()) return std::unique_ptr<ProfileStore>(std::move(store));
  if (opened.error().code == Errc::Corrupt) return opened.error();
  // It cannot be written: run on what it holds (or a fresh profile) and save it later.
  if (auto read = store->loadReadOnly(); !read.ok()) {
    if (read.error().code == Errc::Corrupt) return read.error();
  }
  store->beginDegraded(opened.error());
  return std::unique_ptr<ProfileStore>(std::move(store));
}

Result<std::string> setAsideProfileFile(const std::string& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string target = path + ".corrupt-" + stamp;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec); ++n) target = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) return Error::fromErrno(ec.value(), "cannot move '" + path + "' aside");
  // The companions belong to the bad file; a fresh profile must not pick them up.
  for (const char* side : {"-wal", "-shm"})
    if (fs::exists(path + side, ec)) fs::rename(path + side, target + side, ec);
  return target;
}

}  // namespace pc
