/*
 * Exercises the typed settings: reading config text, hiding secrets when settings are written out,
 * and listing declarations in the documentation table.
 */
#include <gtest/gtest.h>

#include "game/shell/settings.h"

namespace {

using namespace game;

TEST(GameSettingsTest, ConfigFileValuesAreTypedAndRangeChecked) {
  Settings s;
  EXPECT_EQ(s.get(setting::roomsPort), 47800);
  auto problems =
      s.loadConfig("roomsPort = 5000\n storeLink=https://x.test/y \nadFillRate = 1.5\nbackendPort = http\n");
  EXPECT_EQ(s.get(setting::roomsPort), 5000);
  EXPECT_EQ(s.get(setting::storeLink), "https://x.test/y");
  EXPECT_DOUBLE_EQ(s.get(setting::adFillRate), 1.0);
  EXPECT_EQ(s.get(setting::backendPort), 47801);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].message.find("adFillRate: '1.5' is not a number from 0 to 1"), std::string::npos);
  EXPECT_NE(problems[1].message.find("backendPort"), std::string::npos);
  EXPECT_EQ(s.setText("noSuchThing", "1").error().code, pc::Errc::NotFound);
}

// The text shows only that a secret is set, while get still returns the value.
TEST(GameSettingsTest, SecretsAreNeverDescribed) {
  Settings s;
  ASSERT_TRUE(s.setText("accountPassword", "hunter2").ok());
  std::string text = s.configText();
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_NE(text.find("# accountPassword = <set>"), std::string::npos);
  EXPECT_EQ(s.get(setting::accountPassword), "hunter2");
}

TEST(GameSettingsTest, EveryDeclarationIsInTheTable) {
  std::string table = settingsMarkdownTable();
  for (auto& d : settingCatalog().all()) EXPECT_NE(table.find("| `" + d.key + "` |"), std::string::npos) << d.key;
}

}  // namespace
