/*
 * Checks settings from declaration to use. A catalog holds the declarations, SettingValues holds
 * what was set on top of their defaults, and values arrive from code, config text or flags. Each
 * route validates against the declaration, and the help, tables and config text are generated from
 * it. The tests mostly share one small catalog and match messages by fragment.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A small catalog the way a program part declares one.
struct Fixture {
  // Must stay the first member: each setting below registers itself in the catalog while it is
  // being constructed.
  pc::SettingCatalog c;
  // No flag is declared here, so this catalog rejects --port on the command line.
  pc::Setting<int> port{c, "port", 8090, "TCP port", {.min = 1, .max = 65535}};
  pc::Setting<double> rate{c, "rate", 0.5, "Share of requests", {.min = 0, .max = 1}};
  pc::Setting<bool> verbose{c, "verbose", false, "Log every request", {.flag = "--verbose"}};
  pc::Setting<std::string> mode{c, "mode", "full", "Sync mode", {.choices = {"full", "normal"}}};
  pc::Setting<std::string> password{c, "password", "", "Account password", {.secret = true}};
  // A list setting gathers values: each occurrence appends one instead of replacing the last.
  pc::Setting<std::vector<std::string>> board{c, "board", {}, "Adds a board", {.flag = "--board", .arg = "SPEC"}};
  // config = false makes this a flag only: config text may not set it, and configText and
  // markdownTable leave it out.
  pc::Setting<std::string> out{
      c, "out", "", "Output file", {.flag = "--out", .alias = "-o", .arg = "FILE", .config = false}};
};

TEST(SettingsTest, DefaultsUntilSetAndTyped) {
  Fixture f;
  pc::SettingValues v(f.c);
  EXPECT_EQ(v.get(f.port), 8090);
  EXPECT_DOUBLE_EQ(v.get(f.rate), 0.5);
  EXPECT_FALSE(v.isSet(f.port));
  ASSERT_TRUE(v.set(f.port, 9000).ok());
  EXPECT_EQ(v.get(f.port), 9000);
  EXPECT_TRUE(v.isSet(f.port));
  // Code goes through the same range check as a config file.
  EXPECT_FALSE(v.set(f.port, 0).ok());
  EXPECT_FALSE(v.set(f.mode, std::string("fast")).ok());
  // The refused 0 left the earlier value in place.
  EXPECT_EQ(v.get(f.port), 9000);
}

TEST(SettingsTest, ConfigTextSetsAndReportsEachBadLine) {
  Fixture f;
  pc::SettingValues v(f.c);
  auto problems = v.loadConfig(
      "# comment\nport = 5000\n\nnot a line\nnoSuchThing = 1\n rate=0.25 \nport = 70000\nverbose = yes\n"
      "mode = sometimes\nboard = a 1\nboard = b 2\nout = x\nrate = NaN");
  EXPECT_EQ(v.get(f.port), 5000);  // the bad later line leaves the good value
  EXPECT_DOUBLE_EQ(v.get(f.rate), 0.25);
  EXPECT_TRUE(v.get(f.verbose));
  EXPECT_EQ(v.get(f.mode), "full");
  EXPECT_EQ(v.get(f.board), (std::vector<std::string>{"a 1", "b 2"}));
  struct Expect {
    const char* line;
    const char* says;
  } expected[] = {{"line 4:", "expected 'name = value'"},
                  {"line 5:", "unknown setting 'noSuchThing'"},
                  {"line 7:", "port: '70000' is not a whole number from 1 to 65535"},
                  {"line 9:", "mode: 'sometimes' is not one of full or normal"},
                  {"line 12:", "unknown setting 'out'"},  // a flag only
                  {"line 13:", "rate: 'NaN' is not a number from 0 to 1"}};
  ASSERT_EQ(problems.size(), std::size(expected));
  for (size_t i = 0; i < problems.size(); ++i) {
    // rfind from position 0 can match only at the start, so the line number must open the message.
    EXPECT_EQ(problems[i].message.rfind(expected[i].line, 0), 0u) << problems[i].message;
    EXPECT_NE(problems[i].message.find(expected[i].says), std::string::npos) << problems[i].message;
  }
}

TEST(SettingsTest, FlagsParseEveryForm) {
  Fixture f;
  pc::SettingValues v(f.c);
  const char* argv[] = {"prog", "--verbose", "--board", "x", "--board=y", "-o", "file.txt", "rest"};
  // The count includes the program name, which is skipped; arguments that belong to no flag come
  // back in the result.
  auto r = v.parseFlags(8, argv);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, std::vector<std::string>{"rest"});
  EXPECT_TRUE(v.get(f.verbose));
  EXPECT_EQ(v.get(f.board), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(v.get(f.out), "file.txt");

  struct Case {
    std::vector<const char*> args;
    const char* says;
  } bad[] = {{{"prog", "--port", "1"}, "unknown option '--port'"},
             {{"prog", "--out"}, "--out needs FILE"},
             {{"prog", "--verbose=maybe"}, "--verbose: 'maybe' is not true or false"}};
  for (auto& c : bad) {
    // Fresh values for each case, so nothing parsed earlier carries over.
    pc::SettingValues w(f.c);
    auto e = w.parseFlags(static_cast<int>(c.args.size()), c.args.data());
    ASSERT_FALSE(e.ok());
    EXPECT_NE(e.error().message.find(c.says), std::string::npos) << e.error().message;
  }
}

TEST(SettingsTest, ServersMakeAFlagOfEveryKey) {
  // Passing true gives every key a flag made from its name, so --port works here without a
  // declared flag.
  pc::SettingCatalog c(true);
  pc::Setting<int> port{c, "port", 8090, "TCP port", {.min = 0, .max = 65535}};
  pc::Setting<std::string> bind{c, "bind", "127.0.0.1", "Address"};
  pc::SettingValues v(c);
  const char* argv[] = {"prog", "--port", "0", "--bind=0.0.0.0"};
  ASSERT_TRUE(v.parseFlags(4, argv).ok());
  EXPECT_EQ(v.get(port), 0);
  EXPECT_EQ(v.get(bind), "0.0.0.0");
  EXPECT_NE(c.flagHelp().find("  --port VALUE          TCP port (0 to 65535); default 8090\n"), std::string::npos)
      << c.flagHelp();
}

TEST(SettingsTest, TextsComeFromTheDeclarations) {
  Fixture f;
  pc::SettingValues v(f.c);
  ASSERT_TRUE(v.setText("password", "hunter2").ok());
  std::string config = v.configText();
  // A secret's value must never reach the config text; only a commented "<set>" marks that there
  // is one.
  EXPECT_EQ(config.find("hunter2"), std::string::npos);
  EXPECT_NE(config.find("# TCP port (1 to 65535)\nport = 8090\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\n# password = <set>\n"), std::string::npos);
  EXPECT_EQ(config.find("out ="), std::string::npos);
  // Config files read back what configText wrote.
  pc::SettingValues back(f.c);
  // Changed after config was taken above, so the second configText carries 1234 where the first
  // had the default 8090.
  ASSERT_TRUE(v.set(f.port, 1234).ok());
  auto problems = back.loadConfig(v.configText());
  EXPECT_EQ(back.get(f.port), 1234);
  EXPECT_TRUE(problems.empty());
  // The password line was written as a comment, so reading it back sets nothing and raises no
  // problem.
  EXPECT_FALSE(back.isSet(f.password));
  std::string table = f.c.markdownTable();
  // The table is built from the catalog, so it shows the default 8090 and not the 1234 set in v.
  EXPECT_NE(table.find("| `port` | `8090` | TCP port (1 to 65535) |"), std::string::npos) << table;
  EXPECT_NE(table.find("| `password` | (empty) |"), std::string::npos);
  EXPECT_EQ(table.find("`out`"), std::string::npos);
  std::string help = f.c.flagHelp();
  EXPECT_NE(help.find("  -o, --out FILE        Output file\n"), std::string::npos) << help;
  EXPECT_NE(f.c.flagsMarkdownTable().find("| `--board SPEC` | (none) | Adds a board |"), std::string::npos);
}

TEST(SettingsTest, ANameOrFlagDeclaredTwiceIsRefused) {
  pc::SettingCatalog c;
  pc::Setting<int> a{c, "a", 1, "A", {.flag = "--a"}};
  // The constructor itself throws, on a repeated name here and on a repeated flag under a new name
  // below.
  EXPECT_THROW((pc::Setting<int>{c, "a", 2, "again"}), std::logic_error);
  EXPECT_THROW((pc::Setting<int>{c, "b", 2, "B", {.flag = "--a"}}), std::logic_error);
  pc::SettingCatalog other;
  pc::Setting<int> foreign{other, "a", 1, "A"};
  pc::SettingValues v(c);
  // Values belong to one catalog. The foreign setting is also named "a" with the same type, yet it
  // must not read this catalog's entry.
  EXPECT_THROW(v.get(foreign), std::logic_error);
}

}  // namespace
