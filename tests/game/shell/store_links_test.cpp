// Store links: the phone store's link becomes its web page in front of a platform's opener;
// without an opener the engine records the link as the game asked for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/scenes/bootstrap.h"
#include "game/shell/store_links.h"

namespace {

// The details prefix counts only at the very start of a link: the https case carries the same text
// inside its query and must come back untouched, and so must a market link that is a search.
TEST(StoreLinksTest, OnlyThePhoneStoreLinkIsRewritten) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"market://details?id=com.plumecross.game", "https://play.google.com/store/apps/details?id=com.plumecross.game"},
      {"https://example.org/a?x=market://details?id=1", "https://example.org/a?x=market://details?id=1"},
      {"market://search?q=chicken", "market://search?q=chicken"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
  };
  for (const Case& c : cases) EXPECT_EQ(game::storeLinkAsWebPage(c.in), c.out) << c.in;
}

TEST(StoreLinksTest, TheGameStartPutsTheRewriteBeforeThePlatformOpener) {
  pc::Engine engine;
  std::vector<std::string> opened;
  engine.app().openURL = [&](const std::string& url) { opened.push_back(url); };
  // The opener is already set when the game starts, so the rewrite has to wrap it rather than
  // replace it: both links below must still reach this lambda.
  game::startGame(engine, 0);
  engine.openURL("market://details?id=com.plumecross.game");
  engine.openURL("https://example.org/");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=com.plumecross.game");
  EXPECT_EQ(opened[1], "https://example.org/");
  EXPECT_TRUE(engine.app().openedUrls.empty());
}

TEST(StoreLinksTest, WithoutAnOpenerTheLinkIsRecordedAsAsked) {
  pc::Engine engine;
  // Installing the rewrite must not count as having an opener, or the engine would stop recording
  // and openedUrls would stay empty.
  game::openStoreLinksAsWebPages(engine);
  engine.openURL("market://details?id=com.plumecross.game");
  ASSERT_EQ(engine.app().openedUrls.size(), 1u);
  EXPECT_EQ(engine.app().openedUrls[0], "market://details?id=com.plumecross.game");
}

}  // namespace
