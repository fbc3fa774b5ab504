// The backend's settings: declared once, read from a file and flags, listed in the README.

#include "backend/config.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace backend::test {
namespace {

// Checks the backend's settings by running real command lines through parseArgs and looking at the
// Config that results. This helper puts a program name in front of the arguments and returns the
// parser's verdict, with the reason in `error`. Two tests walk the setting catalog instead of
// naming settings, so a newly declared setting is covered without a new test. For that, otherValue
// picks a value that differs from the default and describe turns the Config into text to compare.
// The last test holds the README to the same catalog.
bool parse(Config& c, const std::vector<std::string>& args, std::string& error) {
  std::vector<const char*> argv{"plumecross-backend"};
  // These pointers refer to the strings in `args`, which outlive the call to parseArgs.
  for (const auto& a : args) argv.push_back(a.c_str());
  CommandLine command;
  return parseArgs(c, static_cast<int>(argv.size()), argv.data(), command, error);
}

TEST(BackendConfig, ADefaultConfigHoldsTheDeclaredDefaults) {
  Config c;
  for (const auto& d : settingCatalog().all()) {
    // "board" is left out because giving it adds or redefines a board instead of setting one
    // value.
    if (!d.config || d.key == "board") continue;
    // Each declared default, given explicitly, changes nothing.
    Config explicitly;
    std::string error;
    ASSERT_TRUE(parse(explicitly, {"--" + d.key + "=" + d.defaultText()}, error)) << d.key << ": " << error;
    EXPECT_EQ(explicitly.port, c.port) << d.key;
    EXPECT_EQ(explicitly.database, c.database) << d.key;
    EXPECT_EQ(explicitly.maxScore, c.maxScore) << d.key;
    EXPECT_EQ(explicitly.trustedProxies, c.trustedProxies) << d.key;
    EXPECT_EQ(explicitly.argon2.memoryKiB, c.argon2.memoryKiB) << d.key;
  }
  EXPECT_EQ(c.port, 8090);
  EXPECT_EQ(c.metricsPort, 8091);
  EXPECT_EQ(c.boards.size(), 2u);
  EXPECT_EQ(c.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
}

TEST(BackendConfig, FlagsOverrideTheFileAndBoardsAddOrRedefine) {
  TempDir dir;
  std::string file = (dir.path / "backend.conf").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before parse reads it.
  std::ofstream(file)
      << "# a comment\nport = 9000\nmax-score = 77\n"
         "board = LEVEL_PROGRESS_MULTIPLAYER LEVEL_PROGRESS_MULTIPLAYER_EVENT PROGRESS_MULTIPLAYER latest\n";
  Config c;
  std::string error;
  // --port stands before --config here, so reading the settings strictly from left to right would
  // end with the file's 9000.
  ASSERT_TRUE(parse(c,
                    {"--port", "9100", "--config", file, "--board", "WEEKLY WEEKLY_EVENT POINTS best", "--cors-origins",
                     "https://a.example, https://b.example"},
                    error))
      << error;
  EXPECT_EQ(c.port, 9100) << "the flag wins wherever --config stands";
  EXPECT_EQ(c.maxScore, 77);
  // The file's board line redefines the multiplayer board in place at index 1, and WEEKLY is
  // appended: 2 defaults + 1 = 3.
  ASSERT_EQ(c.boards.size(), 3u);
  EXPECT_EQ(c.boards[1].mode, ScoreMode::Latest);
  EXPECT_EQ(c.boards[2].shortCode, "WEEKLY");
  // The blank after the comma is not part of the second origin.
  EXPECT_EQ(c.corsOrigins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  // The error has to name the offending setting, argument or file. 70000 is above 65535, the
  // highest port number.
  for (const Bad& bad : {Bad{{"--port", "70000"}, "port"}, Bad{{"--no-such", "1"}, "no-such"},
                         Bad{{"--sqlite-sync", "sometimes"}, "sqlite-sync"}, Bad{{"--board", "ONLY TWO"}, "board"},
                         Bad{{"stray"}, "stray"}, Bad{{"--config", "/no/such/file"}, "/no/such/file"}}) {
    Config x;
    std::string e;
    EXPECT_FALSE(parse(x, bad.args, e)) << bad.says;
    EXPECT_NE(e.find(bad.says), std::string::npos) << e;
  }
}

// Every field of a Config as text, to see what a setting changed.
std::string describe(const Config& c) {
  // A setting whose field is missing from this text looks as if it changed nothing and fails
  // EverySettingReachesTheConfig, so new Config fields belong here too. The bars keep neighbouring
  // values apart: 1 and 23 do not read like 12 and 3.
  std::ostringstream o;
  auto list = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + ";";
    return out;
  };
  o << c.bind << '|' << c.port << '|' << c.database << '|' << c.readConnections << '|' << int(c.rankSource) << '|'
    << c.sqliteFullSync << '|' << c.tlsCert << '|' << c.tlsKey << '|' << c.threads << '|' << c.keepAliveSeconds << '|'
    << c.headerTimeoutSeconds << '|' << c.bodyTimeoutSeconds << '|' << c.maxHeaderBytes << '|' << c.maxHeaderCount
    << '|' << c.maxConnections << '|' << c.maxConnectionsPerAddress << '|' << c.proxyHeader << '|'
    << list(c.trustedProxies) << '|' << c.loginFreeFailures << '|' << c.loginBackoffSeconds << '|'
    << c.loginBackoffMaxSeconds << '|' << c.metricsBind << '|' << c.metricsPort << '|' << c.metricsToken << '|'
    << c.maxScore << '|' << c.webRoot << '|' << c.maxBodyBytes << '|' << c.maxEntryCount << '|' << c.minPasswordLength
    << '|' << c.sessionSeconds << '|' << c.argon2.iterations << '|' << c.argon2.memoryKiB << '|' << c.argon2.parallelism
    << '|' << c.maxConcurrentHashes << '|' << c.authPerSecond << '|' << c.authBurst << '|' << c.requestsPerSecond << '|'
    << c.requestsBurst << '|' << c.accessLog << '|' << c.logLevel << '|' << list(c.corsOrigins) << '|'
    << c.boards.size();
  return o.str();
}

// A valid value of `d` other than its default.
std::string otherValue(const pc::SettingInfo& d) {
  // Numbers go one step up, or one step down where that would pass the maximum: a default of 8090
  // becomes 8091. A text with choices takes the first one that is not the default, and free text
  // becomes an address, which also suits the settings that expect one.
  switch (d.kind) {
    case pc::SettingKind::Bool: return std::get<bool>(d.defaultValue) ? "false" : "true";
    case pc::SettingKind::Int: {
      long long v = std::get<long long>(d.defaultValue);
      return std::to_string(v + 1 <= d.max ? v + 1 : v - 1);
    }
    case pc::SettingKind::Real: {
      double v = std::get<double>(d.defaultValue);
      return std::to_string(v + 0.5 <= d.max ? v + 0.5 : v - 0.5);
    }
    case pc::SettingKind::Text:
      for (const auto& choice : d.choices)
        if (choice != d.defaultText()) return choice;
      return "10.1.2.3";
    case pc::SettingKind::List: break;
  }
  // Reached for lists, which the test below skips before it calls this.
  return "";
}

TEST(BackendConfig, EverySettingReachesTheConfig) {
  // The text of an untouched Config is the reference; each setting is then changed alone in a
  // fresh one.
  const std::string defaults = describe(Config());
  for (const auto& d : settingCatalog().all()) {
    if (!d.config || d.kind == pc::SettingKind::List) continue;
    Config c;
    std::string error;
    std::string value = otherValue(d);
    ASSERT_TRUE(parse(c, {"--" + d.key + "=" + value}, error)) << d.key << ": " << error;
    EXPECT_NE(describe(c), defaults) << "--" << d.key << "=" << value << " changed nothing";
  }
}

TEST(BackendConfig, TheReadmeTableIsTheDeclarations) {
  std::ifstream in(PC_SOURCE_DIR "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  // The table must appear in the README character for character. If the file cannot be opened the
  // text is empty, and the check fails as well.
  EXPECT_NE(readme.str().find(settingCatalog().markdownTable()), std::string::npos)
      << "README.md's backend settings table differs from `plumecross-backend --print-settings-table`:\n"
      << settingCatalog().markdownTable();
}

}  // namespace
}  // namespace backend::test
