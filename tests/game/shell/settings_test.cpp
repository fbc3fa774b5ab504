#include <gtest/gtest.h>

#include "game/shell/settings.h"

namespace {

TEST(SettingsTest, DefaultsFileAndProblems) {
  game::Settings s;
  EXPECT_EQ(s.get("roomsPort"), "47800");
  std::vector<std::string> problems;
  s.loadText("# comment\nroomsPort = 5000\n\nnot a line\nnoSuchThing = 1\n storeLink=https://x.test/y \n", problems);
  EXPECT_EQ(s.getInt("roomsPort"), 5000);
  EXPECT_EQ(s.get("storeLink"), "https://x.test/y");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("line 4"), std::string::npos);
  EXPECT_NE(problems[1].find("noSuchThing"), std::string::npos);
  EXPECT_FALSE(s.set("noSuchThing", "1"));
}

TEST(SettingsTest, SecretsAreNeverDescribed) {
  game::Settings s;
  s.set("accountPassword", "hunter2");
  std::string text = s.describe();
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_NE(text.find("accountPassword = <set>"), std::string::npos);
}

}  // namespace
