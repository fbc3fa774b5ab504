/*
 * Implements SqlConnection on libpq, with one PGconn owned by each object. query() turns its
 * parameters into text values with type oids, prepares the statement on first use, runs it by name
 * and converts the rows back. Statement names are cached per session, so a reconnect must also
 * empty that cache. The class takes no lock, so calls on one connection must not overlap.
 */
#include "backend/sql_connection.h"

#include <libpq-fe.h>

#include <unordered_map>

namespace backend {
namespace {

// Type oids from PostgreSQL's pg_type catalogue.
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;

// Rewrites `?` placeholders to PostgreSQL's `$n`; the store's SQL has no `?` inside literals.
std::string numberPlaceholders(const std::string& sql) {
  // For example, "a = ? AND b = ?" becomes "a = $1 AND b = $2".
  std::string out;
  int n = 0;
  for (char c : sql) {
    if (c == '?')
      out += "$" + std::to_string(++n);
    else
      out += c;
  }
  return out;
}

class PgConnection final : public SqlConnection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override { PQfinish(conn_); }

  bool exec(const std::string& sql, std::string& error) override {
    PGresult* res = PQexec(conn_, sql.c_str());
    ExecStatusType status = PQresultStatus(res);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) error = PQerrorMessage(conn_);
    PQclear(res);
    // Runs after the error text is copied, because a reset replaces the connection's message.
    if (!ok) reconnectIfLost();
    return ok;
  }

  bool query(const std::string& sql, const SqlParams& params, std::vector<SqlRow>& rows, std::string& error) override {
    rows.clear();
    // Sized up front and never grown, so the c_str() pointers kept in `values` stay valid until
    // the statement has run.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<Oid> types(params.size(), kTextOid);
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*n);
        values[i] = texts[i].c_str();
        types[i] = kInt8Oid;
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
      } else {
        types[i] = 0;  // NULL: the server infers the column's type
      }
    }
    // An empty name means the prepare failed, with `error` already set. The reference points into
    // names_, so it must not be used after reconnectIfLost(), which clears the map.
    const std::string& name = statementName(sql, types, error);
    if (name.empty()) {
      reconnectIfLost();
      return false;
    }
    PGresult* res =
        PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr, nullptr, 0);
    ExecStatusType status = PQresultStatus(res);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
      error = PQerrorMessage(conn_);
    } else {
      int nrows = PQntuples(res), ncols = PQnfields(res);
      rows.reserve(static_cast<size_t>(nrows));
      for (int r = 0; r < nrows; ++r) {
        SqlRow row(static_cast<size_t>(ncols));
        for (int c = 0; c < ncols; ++c) {
          // A NULL column keeps the default-constructed value of its cell.
          if (PQgetisnull(res, r, c)) continue;
          const char* text = PQgetvalue(res, r, c);
          Oid type = PQftype(res, c);
          // Results arrive in text format (the final 0 above), so integer columns are parsed here;
          // columns of other types are handed on as their text.
          if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid) {
            row[static_cast<size_t>(c)] = static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
          } else {
            row[static_cast<size_t>(c)] = std::string(text, static_cast<size_t>(PQgetlength(res, r, c)));
          }
        }
        rows.push_back(std::move(row));
      }
    }
    PQclear(res);
    if (!ok) reconnectIfLost();
    return ok;
  }

  SqlDialect dialect() const override { return SqlDialect::Postgres; }

 private:
  // A lost connection (server restart, network cut) fails the current call and is re-opened
  // for the next one; prepared statements belong to the old session and are made again.
  void reconnectIfLost() {
    // An ordinary SQL error leaves the connection up and its prepared statements usable, so
    // nothing is reset. If the reset itself fails, the status stays bad and the next failing call
    // tries again.
    if (PQstatus(conn_) != CONNECTION_BAD) return;
    PQreset(conn_);
    names_.clear();
  }

  const std::string& statementName(const std::string& sql, const std::vector<Oid>& types, std::string& error) {
    static const std::string none;
    // Parameter types are part of the key: NULL and text bind differently from integers.
    std::string key = sql;
    // One letter per parameter: an integer followed by a NULL appends "in", so the same SQL may be
    // prepared once for each combination of types.
    for (Oid t : types) key += t == kInt8Oid ? 'i' : t == kTextOid ? 't' : 'n';
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    // Entries are only ever removed all together, so the map's size gives a name unused in this
    // session.
    std::string name = "s" + std::to_string(names_.size());
    PGresult* res =
        PQprepare(conn_, name.c_str(), numberPlaceholders(sql).c_str(), static_cast<int>(types.size()), types.data());
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) error = PQerrorMessage(conn_);
    PQclear(res);
    // A failed prepare is not cached, so the next call tries it again.
    if (!ok) return none;
    return names_.emplace(key, name).first->second;
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> names_;
};

}  // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& url, std::string& error) {
  PGconn* conn = PQconnectdb(url.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn);
    // libpq returns an object even when connecting fails, and it must still be freed.
    PQfinish(conn);
    return nullptr;
  }
  // From here the object owns `conn`, so the early return below closes it too.
  auto connection = std::make_unique<PgConnection>(conn);
  if (!connection->exec("SET client_min_messages TO WARNING", error)) return nullptr;
  return connection;
}

}  // namespace backend
