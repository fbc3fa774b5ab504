/*
 * Checks command-line parsing from the argument list to the filled Options or the error text. The
 * cases go through a helper that builds an argv, and failures are matched by a fragment of the
 * message, so wording around it may change. The usage text is compared with the flag catalog
 * itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/options.h"

namespace {

// Adds the program name as argv[0], so cases list only their flags. The vector is a copy, which
// leaves the caller's arguments unchanged.
bool parse(std::vector<const char*> args, app::Options& o, std::string& err) {
  args.insert(args.begin(), "plumecross");
  return app::parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, err);
}

TEST(OptionsTest, ScriptedRunFlags) {
  app::Options o;
  std::string err;
  ASSERT_TRUE(parse(
      {"--headless", "--scene", "1", "--seed", "42", "--players", "95", "--script", "s.txt", "--set", "roomsPort=9000"},
      o, err))
      << err;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, 1);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.players, 95);
  // A --set argument is split at its equals sign, so "roomsPort=9000" keeps "9000" as the pair's
  // second part.
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].second, "9000");
}

TEST(OptionsTest, BadFlagsNameTheProblem) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--scene", "7"}, "--scene"},        {{"--seed"}, "--seed needs"},
      {{"--headless"}, "--headless needs"}, {{"--headless", "--script", "a", "--replay", "b"}, "cannot be combined"},
      {{"--set", "novalue"}, "NAME=VALUE"}, {{"--frobnicate"}, "unknown option"},
  };
  for (auto& c : cases) {
    app::Options o;
    std::string err;
    EXPECT_FALSE(parse(c.args, o, err));
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace

namespace {

TEST(OptionsTest, UsageListsEveryDeclaredFlag) {
  std::string usage = app::usageText();
  // Walking the catalog covers newly declared flags without editing the test. Bool flags stand
  // alone; the others must be followed by a space and their argument name.
  for (auto& d : app::flagCatalog().all())
    EXPECT_NE(usage.find(d.flag + (d.kind == pc::SettingKind::Bool ? "" : " " + d.arg)), std::string::npos) << d.flag;
  app::Options o;
  std::string err;
  ASSERT_TRUE(parse({"--width=640", "--log-level", "debug", "-h"}, o, err)) << err;
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.logLevel, "debug");
  EXPECT_TRUE(o.help);
  EXPECT_FALSE(parse({"--log-level", "loud"}, o, err));
  EXPECT_NE(err.find("debug, info, warn, error or off"), std::string::npos) << err;
}

}  // namespace
