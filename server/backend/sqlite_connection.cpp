#include "backend/sql_connection.h"

#include <sqlite3.h>

#include <unordered_map>

namespace backend {
namespace {

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    // sqlite3_close refuses to close a handle that still has unfinalized statements, so these go
    // first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  bool exec(const std::string& sql, std::string& error) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : sqlite3_errmsg(db_);
      // SQLite allocates the message, so it must be released with sqlite3_free, which accepts
      // null.
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  bool query(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows, std::string& error) override {
    rows.clear();
    return forEachRow(sql, params, [&rows](const SqlRow& row) { rows.push_back(row); }, error);
  }

  bool forEachRow(const std::string& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& each,
                  std::string& error) override {
    sqlite3_stmt* stmt = prepared(sql, error);
    if (!stmt) return false;
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers parameters from 1: params[0] binds to the first placeholder.
      int index = static_cast<int>(i + 1);
      const SqlValue& p = params[i];
      if (auto* n = std::get_if<std::int64_t>(&p)) {
        sqlite3_bind_int64(stmt, index, *n);
      } else if (auto* s = std::get_if<std::string>(&p)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and the explicit length
        // keeps embedded zero bytes.
        sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, index);
      }
    }
    int rc;
    // One row object is reused for the whole result, so a callback must copy what it wants to
    // keep, as query does with push_back.
    SqlRow row;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      int columns = sqlite3_column_count(stmt);
      row.resize(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER: row[static_cast<size_t>(c)] = sqlite3_column_int64(stmt, c); break;
          case SQLITE_NULL: row[static_cast<size_t>(c)] = std::monostate{}; break;
          // Text, floating-point and blob columns all arrive as strings. The text call comes
          // before the byte count because it may convert the value, which changes its length.
          default: {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row[static_cast<size_t>(c)] =
                std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
          }
        }
      }
      each(row);
    }
    // Stepping can fail after some rows were already handed out, so a false result may follow a
    // partial read.
    bool ok = rc == SQLITE_DONE;
    if (!ok) error = sqlite3_errmsg(db_);
    // The statement stays cached: without the reset it could hold its read transaction open, and a
    // reset alone would keep the old bindings.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

 private:
  // The cache is keyed by the exact SQL text and drops nothing until the connection closes, so
  // varying values belong in params, not in the text.
  sqlite3_stmt* prepared(const std::string& sql, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
  }

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string& error, bool fullSync) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open SQLite database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open can still return a handle that needs closing; closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // A statement that meets another connection's lock retries for up to 10 seconds before it fails
  // as busy.
  sqlite3_busy_timeout(db, 10000);
  // From here the object owns the handle, so the early return below closes it too.
  auto connection = std::make_unique<SqliteConnection>(db);
  // FULL makes every acknowledged commit survive a power loss; group commit keeps it cheap.
  // A 32 MiB page cache (lazily filled) keeps the score index of a million players warm, and
  // reads go through a memory map of the file rather than a read call per page.
  std::string pragmas = std::string(
                            "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-32768; "
                            "PRAGMA mmap_size=1073741824; ") +
                        (fullSync ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;");
  if (!connection->exec(pragmas, error)) {
    error = "cannot configure SQLite database " + path + ": " + error;
    return nullptr;
  }
  return connection;
}

std::int64_t sqlInt(const SqlValue& v) {
  if (auto* n = std::get_if<std::int64_t>(&v)) return *n;
  // Text is read as a decimal number: "42" gives 42, and text with no leading number gives 0.
  if (auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

std::string sqlText(const SqlValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  return {};
}

}  // namespace backend
