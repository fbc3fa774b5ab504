#pragma once
// A minimal parameterised SQL connection shared by the SQLite and PostgreSQL stores.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace backend {

// NULL, a 64-bit integer or text: the only column and parameter types the store uses.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;

enum class SqlDialect { Sqlite, Postgres };

// One database connection, used by one thread at a time.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // Runs statements that take no parameters (schema, BEGIN, COMMIT); false with `error` set on failure.
  virtual bool exec(const std::string& sql, std::string& error) = 0;
  // Runs one statement with `?` placeholders bound to `params`; the statement is prepared once per text.
  virtual bool query(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows,
                     std::string& error) = 0;
  // The same, handing each row to `row` as it is read instead of keeping them all.
  virtual bool forEachRow(const std::string& sql, const SqlParams& params,
                          const std::function<void(const SqlRow&)>& row, std::string& error) {
    std::vector<SqlRow> rows;
    if (!query(sql, params, rows, error)) return false;
    for (const auto& r : rows) row(r);
    return true;
  }
  virtual SqlDialect dialect() const = 0;
};

// Opens an SQLite file (created if missing) in WAL mode. `fullSync` syncs every commit to disk
// (survives power loss); without it a commit survives crashes and stops, not power loss.
std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string& error, bool fullSync = true);
// Opens a PostgreSQL connection from a libpq URL (postgresql://user@host:port/db).
std::unique_ptr<SqlConnection> openPostgres(const std::string& url, std::string& error);

// Reads an integer column, 0 for NULL.
std::int64_t sqlInt(const SqlValue& v);
// Reads a text column, "" for NULL.
std::string sqlText(const SqlValue& v);

}  // namespace backend
