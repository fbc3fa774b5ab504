// plumecross-rooms' settings: flags over a config file, refusals that name the setting, and
// the README's table, all from the declarations.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "server/rooms/room_server.h"
#include "server/rooms/room_settings.h"

namespace pc::rooms::test {
namespace {

std::string parse(std::vector<std::string> args, ServerConfig& c, RoomsCommandLine& command) {
  // The first argument of a command line is the program's name, so the flags under test start at
  // index 1.
  args.insert(args.begin(), "plumecross-rooms");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return parseServerFlags(int(argv.size()), argv.data(), c, command);
}

TEST(RoomSettingsTest, FlagsOverrideTheConfigFileWhereverItStands) {
  std::string path = ::testing::TempDir() + "rooms_settings_test.conf";
  {
    // The inner block closes the file, and so writes it out, before it is parsed.
    std::ofstream f(path);
    f << "# a deployment\nbind = 0.0.0.0\nport = 6000\nmax-players = 4\nrate = 50\nlog-level = warn\n";
  }
  ServerConfig c;
  RoomsCommandLine command;
  // Uses both spellings, a value as the next argument and after =. The port is in both places:
  // 6000 in the file, 5055 on the line.
  ASSERT_EQ(parse({"--port", "5055", "--config", path, "--max-buffered-bytes=4096"}, c, command), "");
  EXPECT_EQ(c.bindAddress, "0.0.0.0");
  EXPECT_EQ(c.port, 5055);  // the flag wins, though the file is read after it on the line
  EXPECT_EQ(c.limits.maxPlayersPerRoom, 4);
  EXPECT_EQ(c.limits.messagesPerSecond, 50);
  EXPECT_EQ(c.limits.maxBufferedBytesPerRoom, 4096u);
  EXPECT_EQ(command.logLevel, "warn");
  EXPECT_FALSE(command.help);
  std::remove(path.c_str());
}

TEST(RoomSettingsTest, RefusalsNameWhatIsWrong) {
  // 70000 is over 65535, the largest port. The test looks for the setting's name or the bad word
  // in the message, not for the full wording.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--port", "70000"}, "port"},
      {{"--max-players", "0"}, "max-players"},
      {{"--rate", "fast"}, "rate"},
      {{"--log-level", "loud"}, "log-level"},
      {{"--colour", "red"}, "--colour"},
      {{"stray"}, "stray"},
      {{"--config", "/no/such/file"}, "/no/such/file"},
  };
  for (const Bad& k : cases) {
    // A new config for each case keeps one refusal from affecting the next.
    ServerConfig c;
    RoomsCommandLine command;
    std::string e = parse(k.args, c, command);
    EXPECT_NE(e.find(k.says), std::string::npos) << k.says << ": " << e;
  }
}

TEST(RoomSettingsTest, HelpAndTheReadmeTableComeFromTheDeclarations) {
  std::string help = serverFlagsHelp();
  for (const SettingInfo& d : roomSettingCatalog().all())
    EXPECT_NE(help.find("--" + d.key), std::string::npos) << d.key;
  std::ifstream in(PC_SOURCE_DIR "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  // The whole table has to stand in the README letter for letter, so a changed declaration needs
  // the README updated too. If the file can't be opened, there is no text to search and the check
  // fails.
  EXPECT_NE(readme.str().find(roomSettingCatalog().markdownTable()), std::string::npos)
      << "README.md's room service settings table differs from `plumecross-rooms --print-settings-table`:\n"
      << roomSettingCatalog().markdownTable();
}

}  // namespace
}  // namespace pc::rooms::test
