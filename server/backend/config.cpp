/*
 * Declares every backend setting once, with its key, default, help text and limits, and turns the
 * parsed values into a Config. During static initialization each setting object attaches itself to
 * one shared catalog, and all but the board list also join a list of fields. A Config is filled by
 * walking that list and then building the boards, first from defaults in the constructor and again
 * in parseArgs once the command line has been read. Both passes use the same fill(), so it
 * overwrites rather than accumulates. A Config therefore needs the settings below to be
 * constructed before it.
 */
#include "backend/config.h"

#include "base/server_flags.h"

#include <functional>
#include <sstream>

namespace backend {
namespace {

using Text = std::string;

// A function-local static, built on the first call. The namespace-scope objects below need the
// catalog while they are being constructed, and this way they find it ready; it also outlives them
// at exit, since it was finished first.
pc::SettingCatalog& catalog() {
  // Servers take every setting as the flag --NAME too.
  static pc::SettingCatalog c(/*flagsFromKeys=*/true);
  return c;
}

// The command line's own flags.
const pc::ServerFlags serverFlags{catalog()};

// Declared ahead of its definition because the setters of the list-valued settings below call it.
std::vector<std::string> splitList(const std::string& text);

// A setting and what it fills in a Config, declared together: fill() applies every field in
// declaration order, so a new setting is one declaration.
class FieldBase {
 public:
  // Writes one setting's value from `v` into `c`. It has no way to report failure, so a setting
  // whose text can be malformed needs handling outside the field list, as board has.
  virtual void apply(Config& c, const pc::SettingValues& v) const = 0;

 protected:
  // Protected and not virtual: the field list only borrows pointers to static objects, and nothing
  // may delete a field through this base.
  ~FieldBase() = default;
};

// Holds non-owning pointers in construction order, which within one source file is declaration
// order. Like the catalog it is a function-local static, so the first field to register finds it
// constructed.
std::vector<const FieldBase*>& fields() {
  static std::vector<const FieldBase*> all;
  return all;
}

// One setting of type T plus the function that stores it. A pointer to a Config member selects the
// first constructor, which wraps it in a setter and delegates to the second; a lambda can only
// match the second. Registration sits in the second alone, so each field is listed once whichever
// form is used.
template <class T>
class Field final : public FieldBase {
 public:
  // Copies the value into `member` (converting between integer widths).
  template <class M>
  Field(M Config::*member, const char* key, T defaultValue, const char* doc, pc::SettingOptions o = {})
      : Field([member](Config& c, const T& v) { c.*member = static_cast<M>(v); }, key, std::move(defaultValue), doc,
              std::move(o)) {}
  // Sets what the value means in the Config through `set`.
  Field(std::function<void(Config&, const T&)> set, const char* key, T defaultValue, const char* doc,
        pc::SettingOptions o = {})
      : setting_(catalog(), key, std::move(defaultValue), doc, std::move(o)), set_(std::move(set)) {
    // The list keeps this object's address, so a field has to live at namespace scope like those
    // below. A temporary or a local one would leave a dangling pointer for the next fill().
    fields().push_back(this);
  }
  // Looks the value up by the setting object rather than by its key text, so the type T is known
  // at compile time and no parsing happens here.
  void apply(Config& c, const pc::SettingValues& v) const override { set_(c, v.get(setting_)); }

 private:
  // Passed the shared catalog at construction and used afterwards as the handle for reading the
  // value back.
  pc::Setting<T> setting_;
  std::function<void(Config&, const T&)> set_;
};

// The settings, in the order --help and the README list them.
const Field<Text> bind{&Config::bind, "bind", "127.0.0.1", "address to listen on (`0.0.0.0` for every interface)"};
const Field<int> port{
    &Config::port, "port", 8090, "TCP port; 0 picks a free one (printed on stderr)", {.min = 0, .max = 65535}};
const Field<Text> database{&Config::database, "database", "sqlite:plumecross-backend.db",
                           "`sqlite:PATH` or a `postgresql://` URL"};
// Becomes a bool: only the exact word `full` gives true, and any other text gives false. A third
// choice would need more than a new entry in `choices`, because the setter would treat it as
// `normal`.
const Field<Text> sqliteSync{[](Config& c, const Text& v) { c.sqliteFullSync = v == "full"; },
                             "sqlite-sync",
                             "full",
                             "`full`: each commit is on disk before it is acknowledged (survives power loss); "
                             "`normal`: commits survive crashes and stops but not power loss, with a shorter write "
                             "latency tail",
                             {.choices = {"full", "normal"}}};
const Field<int> readConnections{
    &Config::readConnections, "read-connections", 4, "database connections for reads", {.min = 1, .max = 256}};
// Maps text to an enum with Memory as the fallback: only `database` selects Database, so a new
// choice also needs its own branch here.
const Field<Text> rankSource{
    [](Config& c, const Text& v) { c.rankSource = v == "database" ? RankSource::Database : RankSource::Memory; },
    "rank-source",
    "memory",
    "`memory`: in-process order-statistic index; `database`: `COUNT` (for several "
    "backend processes on one PostgreSQL)",
    {.choices = {"memory", "database"}}};
const Field<Text> tlsCert{&Config::tlsCert, "tls-cert", "", "PEM certificate chain; with `tls-key`, serves HTTPS"};
const Field<Text> tlsKey{&Config::tlsKey, "tls-key", "", "PEM private key of `tls-cert`"};
// The 0 is stored in the Config unchanged; code that reads the field has to turn it into a thread
// count.
const Field<int> threads{&Config::threads,
                         "threads",
                         0,
                         "I/O threads serving every connection; 0: one per core the "
                         "process may run on (taskset, cgroups)",
                         {.min = 0, .max = 1024}};
const Field<int> keepAlive{&Config::keepAliveSeconds,
                           "keep-alive-seconds",
                           5,
                           "how long an idle connection waits for its next request",
                           {.min = 1, .max = 3600}};
const Field<double> headerTimeout{&Config::headerTimeoutSeconds,
                                  "header-timeout-seconds",
                                  10,
                                  "time a request head may take, from its first byte",
                                  {.min = 0.05, .max = 3600}};
const Field<double> bodyTimeout{&Config::bodyTimeoutSeconds,
                                "body-timeout-seconds",
                                10,
                                "time a request body may take after the head",
                                {.min = 0.05, .max = 3600}};
// The upper limit, 1 << 24, is 16777216 bytes, or 16 MiB.
const Field<int> maxBody{&Config::maxBodyBytes,
                         "max-body-bytes",
                         16384,
                         "largest request body, in any transfer encoding (413 and close beyond)",
                         {.min = 64, .max = 1 << 24}};
const Field<int> maxHeaderBytes{&Config::maxHeaderBytes,
                                "max-header-bytes",
                                8192,
                                "largest request head (431 and close beyond)",
                                {.min = 1024, .max = 1 << 20}};
const Field<int> maxHeaderCount{&Config::maxHeaderCount,
                                "max-header-count",
                                64,
                                "most header fields in a request (431 beyond)",
                                {.min = 8, .max = 10000}};
const Field<int> maxConnections{&Config::maxConnections,
                                "max-connections",
                                10000,
                                "open connections in all; more are answered 503 and closed (mind the open-file "
                                "limit, which the backend raises to its hard limit)",
                                {.min = 1, .max = 1000000}};
const Field<int> maxPerAddress{&Config::maxConnectionsPerAddress,
                               "max-connections-per-address",
                               256,
                               "open connections from one client address (a trusted proxy is exempt)",
                               {.min = 1, .max = 1000000}};
const Field<Text> proxyHeader{&Config::proxyHeader, "proxy-header", "",
                              "header in which a trusted proxy names the client (`X-Forwarded-For`, `X-Real-IP`); "
                              "empty: the TCP peer is the client"};
const Field<Text> trustedProxies{[](Config& c, const Text& v) { c.trustedProxies = splitList(v); }, "trusted-proxies",
                                 "127.0.0.1,::1", "comma-separated proxy addresses whose `proxy-header` is believed"};
const Field<int> maxEntries{&Config::maxEntryCount,
                            "max-entry-count",
                            1000,
                            "most entries one leaderboard request returns",
                            {.min = 1, .max = 100000}};
// long long because the upper limit of 1e15 does not fit in 32 bits. It is still below 2^53, so a
// double represents it exactly.
const Field<long long> maxScore{&Config::maxScore,
                                "max-score",
                                100'000'000,
                                "highest value an event may carry: a race's distance score (distance times the "
                                "multiplier, at most 31) stays far below it",
                                {.min = 0, .max = 1e15}};
const Field<int> minPassword{&Config::minPasswordLength,
                             "min-password-length",
                             8,
                             "shortest password a registration accepts",
                             {.min = 1, .max = 256}};
const Field<long long> sessionSeconds{&Config::sessionSeconds,
                                      "session-seconds",
                                      2592000,
                                      "lifetime of a sign-in token (30 days)",
                                      {.min = 60, .max = 1e12}};
// Argon2 parameters sit in a nested struct, which a pointer to a Config member cannot reach, hence
// the lambdas. The declared minimums are positive, so a value within range survives the cast to
// unsigned unchanged.
const Field<int> argonIterations{[](Config& c, int v) { c.argon2.iterations = static_cast<std::uint32_t>(v); },
                                 "argon2-iterations",
                                 2,
                                 "Argon2id time cost (the tests use 1)",
                                 {.min = 1, .max = 100}};
// The default of 19456 KiB is 19 MiB for each hash, and the upper limit, 4 << 20 KiB, is 4 GiB.
// Multiply by max-concurrent-hashes for the memory hashing may take at once: 4 * 19 MiB = 76 MiB
// with the defaults.
const Field<int> argonMemory{[](Config& c, int v) { c.argon2.memoryKiB = static_cast<std::uint32_t>(v); },
                             "argon2-memory-kib",
                             19456,
                             "Argon2id memory in KiB (OWASP's minimum; the tests use 64)",
                             {.min = 8, .max = 4 << 20}};
const Field<int> argonLanes{[](Config& c, int v) { c.argon2.parallelism = static_cast<std::uint32_t>(v); },
                            "argon2-parallelism",
                            1,
                            "Argon2id lanes",
                            {.min = 1, .max = 16}};
const Field<int> maxHashes{&Config::maxConcurrentHashes,
                           "max-concurrent-hashes",
                           4,
                           "password hashes computed at once (bounds memory under a sign-in flood)",
                           {.min = 1, .max = 1024}};
const Field<double> authRate{&Config::authPerSecond,
                             "auth-rate",
                             1,
                             "sign-in, registration and device requests per second per client address (0: off)",
                             {.min = 0}};
const Field<double> authBurst{
    &Config::authBurst, "auth-burst", 20, "such requests a client may send at once", {.min = 1}};
const Field<double> requestRate{&Config::requestsPerSecond,
                                "request-rate",
                                50,
                                "every other request per second per client address (0: off)",
                                {.min = 0}};
const Field<double> requestBurst{
    &Config::requestsBurst, "request-burst", 200, "other requests a client may send at once", {.min = 1}};
const Field<int> loginFree{&Config::loginFreeFailures,
                           "login-free-failures",
                           5,
                           "failed sign-ins of one account (from any address) before it must wait; -1: never",
                           {.min = -1, .max = 1000}};
// With the defaults the waits run 1, 2, 4 and so on up to 256 seconds; the next doubling, 512, is
// cut to the 300 of login-backoff-max-seconds.
const Field<double> loginBackoff{&Config::loginBackoffSeconds,
                                 "login-backoff-seconds",
                                 1,
                                 "the first wait, doubled with every further failure",
                                 {.min = 0.01, .max = 86400}};
const Field<double> loginBackoffMax{
    &Config::loginBackoffMaxSeconds, "login-backoff-max-seconds", 300, "the longest wait", {.min = 0.01, .max = 86400}};
// The `*` gets no special treatment while splitting: it ends up as an ordinary list item that the
// reader of corsOrigins has to recognize. The empty default gives an empty list.
const Field<Text> corsOrigins{[](Config& c, const Text& v) { c.corsOrigins = splitList(v); }, "cors-origins", "",
                              "comma-separated browser origins allowed to call the API (`*`: any), for the web "
                              "build when it is served elsewhere"};
const Field<Text> webRoot{&Config::webRoot, "web-root", "",
                          "folder of the browser build, served under `/play/` and linked from `/`; empty: none"};
const Field<Text> metricsBind{&Config::metricsBind, "metrics-bind", "127.0.0.1", "address of the `/metrics` listener"};
// Unlike port, the range starts at -1, so the field must stay signed and be checked for -1 before
// it is used as a port number.
const Field<int> metricsPort{&Config::metricsPort,
                             "metrics-port",
                             8091,
                             "port of the `/metrics` listener (it also answers `/healthz`); 0 picks one, -1: none",
                             {.min = -1, .max = 65535}};
const Field<Text> metricsToken{&Config::metricsToken,
                               "metrics-token",
                               "",
                               "when set, `/metrics` on the public listener answers to `Authorization: Bearer "
                               "TOKEN`; empty: it is not there",
                               {.secret = true}};
const Field<Text> logLevel{&Config::logLevel,
                           "log-level",
                           "info",
                           "lowest level of the lines logged on stderr",
                           {.choices = {"debug", "info", "warn", "error", "off"}}};
const Field<bool> accessLog{&Config::accessLog, "access-log", false,
                            "one log line per request (address, method, path, status, time; never bodies or "
                            "tokens; the client's text escaped)"};
// A plain Setting and not a Field, so it is absent from fields() and fill() reads it by name. Its
// values can be malformed and have to be applied on top of the built-in boards, neither of which a
// field's setter can express. The default is empty because those built-in boards are written in
// fill().
const pc::Setting<std::vector<std::string>> board{
    catalog(),
    "board",
    {},
    "`SHORT_CODE EVENT_KEY ATTRIBUTE best|latest`: adds a board or redefines "
    "one (repeatable)"};

// Splits at commas, trims spaces and tabs from both ends of each item and drops blank ones,
// keeping order and duplicates. For example, ` a, b c ,,` gives `a` and `b c`; the space inside an
// item stays.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    // An item of only blanks has no first non-blank character and is skipped. When there is one,
    // `b` is valid too and at least `a`, so the length is never below 1.
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
  }
  return out;
}

// "SHORT_CODE EVENT_KEY ATTRIBUTE best|latest": adds a board or redefines the one with that code.
bool addBoard(Config& c, const std::string& v) {
  std::istringstream in(v);
  BoardConfig b;
  std::string mode;
  // Needs exactly four words: the first test fails when there are fewer, and the second skips
  // trailing whitespace and fails if anything is left, such as a fifth word. Testing eof() rather
  // than the stream's state matters, since reading the last word may already have reached the end.
  if (!(in >> b.shortCode >> b.eventKey >> b.attribute >> mode) || !(in >> std::ws).eof()) return false;
  if (mode == "best")
    b.mode = ScoreMode::Best;
  else if (mode == "latest")
    b.mode = ScoreMode::Latest;
  else
    return false;
  // Codes are compared exactly, including case. Replacing in place keeps each short code unique in
  // the list and keeps the board's position; when a code is given twice, the later definition
  // wins. Every rejection happens above, so a false return leaves `c` untouched.
  for (auto& existing : c.boards)
    if (existing.shortCode == b.shortCode) {
      existing = b;
      return true;
    }
  c.boards.push_back(b);
  return true;
}

// Fills every field from `v`; false with `error` for a malformed board.
bool fill(Config& c, const pc::SettingValues& v, std::string& error) {
  for (const FieldBase* field : fields()) field->apply(c, v);
  // Assigned, not appended, so a second fill() of the same Config starts again from these two
  // boards instead of keeping earlier ones. It has to precede the loop, where a spec such as
  // `LEVEL_PROGRESS OTHER_EVENT SCORE latest` replaces the first entry and the count stays at two.
  c.boards = {
      {"LEVEL_PROGRESS", "LEVEL_PROGRESS_EVENT", "PROGRESS", ScoreMode::Best},
      {"LEVEL_PROGRESS_MULTIPLAYER", "LEVEL_PROGRESS_MULTIPLAYER_EVENT", "PROGRESS_MULTIPLAYER", ScoreMode::Best},
  };
  for (const auto& spec : v.get(board))
    if (!addBoard(c, spec)) {
      // By this point the fields and any earlier boards have already been written, so after a
      // false return the Config is partly updated and should not be used.
      error = "bad value for board: " + spec + " (SHORT_CODE EVENT_KEY ATTRIBUTE best|latest)";
      return false;
    }
  return true;
}

}  // namespace

// Uses values made from the catalog alone, with no command line read. The board setting defaults
// to an empty list, which leaves no spec to reject, so the result and the error text are dropped.
Config::Config() {
  std::string ignored;
  fill(*this, pc::SettingValues(catalog()), ignored);
}

const pc::SettingCatalog& settingCatalog() { return catalog(); }

// Returns true with `config` filled and `error` empty, or false with the reason in `error`. A flag
// error returns before `config` or `command` is touched. The help and settings-table requests are
// copied before fill(), so they are set even when a malformed board makes the call fail.
bool parseArgs(Config& config, int argc, const char* const* argv, CommandLine& command, std::string& error) {
  pc::SettingValues values(catalog());
  error = serverFlags.read(values, argc, argv);
  if (!error.empty()) return false;
  command.help = serverFlags.help(values);
  command.printSettingsTable = serverFlags.printSettingsTable(values);
  return fill(config, values, error);
}

std::string settingsHelp() { return catalog().flagHelp(); }

}  // namespace backend
