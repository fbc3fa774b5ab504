// The menu's openings, the "Chickens found: " count and the friends button's sponsor pacing.
#include <vector>

#include "game/services/ad_manager.h"
#include "game/services/leaderboard_manager.h"
#include "game/shell/main_menu.h"
#include "game/shell/scene_fader.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

using MainMenuTest = MenuFixture;

// No PlayerName is stored, which is what opens the name pop-up. The profile starts with 100 coins
// and this opening counts as the first.
TEST_F(MainMenuTest, FreshProfileShowsBalanceAndOpensTheNamePopup) {
  openMenu();
  EXPECT_EQ(text("MenuCoinsText"), "100");
  EXPECT_TRUE(shown("NameUI"));
  EXPECT_EQ(text("PlayerNameText"), "Type a name") << "the unnamed box shows the placeholder, not nothing";
  EXPECT_LT(e.find("PlayerNameText")->getComponent<pc::Label>()->color.a, 1.f) << "dimmed as a placeholder";
  EXPECT_FALSE(shown("RateUs"));
  EXPECT_EQ(pref("gamesCount"), 1);
  EXPECT_FALSE(shown("Characters"));
  // 1.1 s is 66 frames, just past the one-second delay before the character row is enabled.
  runSeconds(1.1f);
  EXPECT_TRUE(shown("Characters")) << "enableCharacter one second after opening";
  EXPECT_TRUE(shown("Character0"));
  EXPECT_EQ(component<MainMenu>()->anim->history().front(), "MainMenuAnimation");
}

TEST_F(MainMenuTest, ChosenNameIsShownAndTheNamePopupStaysClosed) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  EXPECT_FALSE(shown("NameUI"));
  EXPECT_EQ(text("PlayerNameText"), "Henny");
}

TEST_F(MainMenuTest, RateUsOpensOnTheSecondOpeningOnlyAndLaterStartsTheCountAgain) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  EXPECT_FALSE(shown("RateUs"));
  reopenMenu();
  EXPECT_EQ(pref("gamesCount"), 2);
  EXPECT_TRUE(shown("RateUs"));
  reopenMenu();
  EXPECT_EQ(pref("gamesCount"), 3);
  EXPECT_FALSE(shown("RateUs"));
  // Writing 1 makes the next opening the second one again. The later answer then stores 0, so two
  // more openings are needed to reach 2 and show the pop-up.
  e.profile().setInt("gamesCount", 1);
  reopenMenu();
  ASSERT_TRUE(shown("RateUs"));
  EXPECT_TRUE(click("RateUsLaterButton"));
  EXPECT_EQ(pref("gamesCount"), 0);
  reopenMenu();
  reopenMenu();
  EXPECT_TRUE(shown("RateUs")) << "second opening after a later answer";
}

TEST_F(MainMenuTest, GameWideServicesSurviveAReopenedMenuOnce) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  auto* ads = AdManager::instance;
  auto* boards = LeaderboardManager::instance;
  ASSERT_NE(ads, nullptr);
  ASSERT_NE(boards, nullptr);
  // The reloaded scene must neither replace the two services nor leave a second copy beside them,
  // so both the pointers and the object counts are compared.
  reopenMenu();
  EXPECT_EQ(AdManager::instance, ads);
  EXPECT_EQ(LeaderboardManager::instance, boards);
  EXPECT_EQ(e.findObjectsOfType<AdManager>().size(), 1u);
  EXPECT_EQ(e.findObjectsOfType<LeaderboardManager>().size(), 1u);
}

TEST_F(MainMenuTest, WithoutANameTheNamePopupOpensEveryTime) {
  openMenu();
  EXPECT_TRUE(shown("NameUI"));
  reopenMenu();
  EXPECT_TRUE(shown("NameUI"));
}

TEST_F(MainMenuTest, CountRunsAllFiveStagesAndLoadsTheRaceWithNinetyTwoToNinetyEight) {
  // Each seed gets its own engine, so the counted numbers differ between rounds while the stage
  // ranges and timing must hold for all four.
  for (uint32_t seed : {1u, 7u, 42u, 2024u}) {
    pc::Engine fresh;
    fresh.log().setLevel(pc::LogLevel::Off);
    // The seed is set before the scene loads, so whatever the menu draws comes from it.
    fresh.random().setSeed(seed);
    registerScenes(fresh);
    fresh.profile().setString("PlayerName", "Henny");
    fresh.loadSceneNow(0);
    auto* mm = fresh.findObjectOfType<MainMenu>(true);
    ASSERT_NE(mm, nullptr);
    mm->offlineButton->click();
    for (pc::Button* b : {mm->offlineButton, mm->friendsPlayButton, mm->onlinePlayButton})
      EXPECT_FALSE(b->interactable);
    EXPECT_EQ(mm->anim->currentState(), "MainMenuAnimationBack");
    EXPECT_FALSE(GameManager::instance->isOnlineMode);

    // One change of the label: the seconds since the loading panel appeared, and the number shown.
    struct CountChange {
      double at;
      int n;
    };
    std::vector<CountChange> seen;
    // Negative means the loading panel has not appeared yet.
    double start = -1;
    std::string last;
    // The limit of 720 frames, or 12 s, ends the loop if the race never loads. The assertion on
    // the scene index then reports it.
    for (int i = 0; i < 60 * 12 && fresh.activeSceneIndex() == 0; ++i) {
      fresh.frame(1 / 60.f);
      // The frame above may have switched scenes, and the loop condition is not tested again until
      // the next pass. Without this check the code below would use mm after its scene has gone.
      if (fresh.activeSceneIndex() != 0) break;  // the menu's objects are gone
      if (start < 0 && mm->loadingPanelObject->activeSelf()) {
        start = fresh.time().time();
        EXPECT_NEAR(start, 1.0, 0.05) << "changeScene one second after the press";
      }
      // Only changes are recorded, so a number that stays up for several frames gives one entry,
      // stamped with the frame where it first appeared.
      if (start >= 0 && mm->playersJoinText->text != last) {
        last = mm->playersJoinText->text;
        ASSERT_EQ(last.rfind("Chickens found: ", 0), 0u) << last;
        // The prefix is 16 characters long, so the number starts at position 16.
        seen.push_back({fresh.time().time() - start, std::stoi(last.substr(16))});
      }
    }
    ASSERT_EQ(fresh.activeSceneIndex(), 1) << "seed " << seed;
    // The first stage replaces the start value in the same frame; then 3+2+5+4+2 increments.
    ASSERT_EQ(seen.size(), 5u + 16u) << "seed " << seed;
    // first is the stage's position in seen. A stage takes one entry for its drawn value plus one
    // per increment, so the starts are 0, 0 + 1 + 3 = 4, 4 + 1 + 2 = 7, 7 + 1 + 5 = 13 and 13 + 1
    // + 4 = 18, and the last entry is 18 + 2 = 20.
    const struct {
      size_t first;
      int lo, hi;
      double at;
      int increments;
    } stages[] = {
        {0, 10, 29, 0.0, 3}, {4, 30, 49, 0.7, 2}, {7, 50, 69, 1.3, 5}, {13, 70, 89, 2.2, 4}, {18, 90, 96, 3.0, 2}};
    for (auto& s : stages) {
      EXPECT_GE(seen[s.first].n, s.lo);
      EXPECT_LE(seen[s.first].n, s.hi);
      EXPECT_NEAR(seen[s.first].at, s.at, 0.04) << "stage value at " << s.at;
      // Increments add one every 0.1 s. The third stage starts at 1.3 s, so its fifth increment is
      // due at 1.8 s.
      for (int k = 1; k <= s.increments; ++k) {
        EXPECT_EQ(seen[s.first + k].n, seen[s.first].n + k);
        EXPECT_NEAR(seen[s.first + k].at, s.at + 0.1 * k, 0.04);
      }
    }
    // The last stage draws 90 to 96 and adds 2, which gives the 92 to 98 range.
    int final = seen.back().n;
    EXPECT_GE(final, 92);
    EXPECT_LE(final, 98);
    EXPECT_EQ(GameManager::instance->totalPlayers, final);
    EXPECT_FALSE(GameManager::instance->isMultiplayerGame);
  }
}

TEST_F(MainMenuTest, CountFadesOutAtFourSeconds) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  auto* mm = component<MainMenu>();
  click("PlayButton");
  // The first second is the delay before the loading panel, and the 3.9 s after it stop just short
  // of the fade. The 0.2 s further down crosses the four-second mark, when the total is stored.
  runSeconds(1.0f + 3.9f);
  EXPECT_EQ(GameManager::instance->totalPlayers, 0) << "not before 4 s";
  runSeconds(0.2f);
  EXPECT_GE(GameManager::instance->totalPlayers, 92);
  EXPECT_TRUE(mm->isInvoking("changeScene") == false);
}

TEST_F(MainMenuTest, EverySecondFriendsPressShowsTheSponsorPanelAndThenAnInterstitial) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  auto* mm = component<MainMenu>();
  EXPECT_FALSE(mm->friendsPlayButton->interactable) << "online play is not connected yet";
  for (int press = 1; press <= 4; ++press) {
    // The panel and the advert count are reset or noted before each press, so a result cannot come
    // from the press before.
    mm->sponserPanelObject->setActive(false);
    int shownBefore = ads->shownInterstitials();
    // The button is disabled, so the handler is called directly.
    mm->onPlayWithFriendsButton();
    EXPECT_TRUE(gm().isMultiplayerGame);
    EXPECT_TRUE(mm->lobbyUIObject->activeSelf());
    // The stored count runs 1, 0, 1, 0. The presses that bring it back to 0 are the ones that show
    // the sponsor panel and, later, the interstitial.
    EXPECT_EQ(pref("adsCountFriends"), press % 2) << "press " << press;
    runSeconds(0.55f);
    EXPECT_EQ(mm->sponserPanelObject->activeSelf(), press % 2 == 0) << "press " << press;
    runSeconds(2.0f);
    EXPECT_EQ(ads->shownInterstitials() - shownBefore, press % 2 == 0 ? 1 : 0) << "press " << press;
    ads->closeShowingAdvert();
    mm->onBackButton();
    EXPECT_FALSE(gm().isMultiplayerGame);
    EXPECT_FALSE(mm->lobbyUIObject->activeSelf());
  }
}

// Steps until `done` holds (or the limit passes); true when it held.
template <class F>
bool runUntil(pc::Engine& e, F done, float limitSeconds) {
  // The condition is tested before each frame, so one that already holds costs no frames. A limit
  // of 10 s allows 600 frames.
  for (int i = 0; i < static_cast<int>(limitSeconds * 60); ++i) {
    if (done()) return true;
    e.frame(1 / 60.f);
  }
  // Covers a condition that came true in the very last frame.
  return done();
}

TEST_F(MainMenuTest, RacesStartedFromTheMenuAlternateAdCountAndCountOpenings) {
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  for (int race = 1; race <= 3; ++race) {
    SCOPED_TRACE(race);
    ASSERT_TRUE(click("PlayButton"));
    ASSERT_TRUE(runUntil(
        e, [&] { return e.activeSceneIndex() == 1; }, 10));
    // Nobody touches the screen: the idle chicken dies and the revive offer runs out.
    ASSERT_TRUE(runUntil(
        e, [&] { return shown("homeButton"); }, 40));
    // The count alternates over the three races: 1, 0, 1.
    EXPECT_EQ(pref("adCount"), race % 2);
    EXPECT_EQ(pref("revivalAdCount"), 0);
    ASSERT_TRUE(click("homeButton"));
    // The player closes the interstitial when it shows; the game waits for that.
    ASSERT_TRUE(runUntil(
        e,
        [&] {
          // The condition also acts: it closes the advert on each step, since the return to the
          // menu waits for that and nobody else closes it.
          ads->closeShowingAdvert();
          return e.activeSceneIndex() == 0 && shown("PlayButton");
        },
        10));
    // Openings 2, 3, 4; the later answer at the second restarts the count, so the fourth is
    // a second opening again.
    const int expected = race == 2 ? 1 : 2;
    EXPECT_EQ(pref("gamesCount"), expected);
    EXPECT_EQ(shown("RateUs"), expected == 2);
    if (shown("RateUs")) {
      EXPECT_TRUE(click("RateUsLaterButton"));
      runSeconds(0.45f);  // the pop-up covers the menu until it has closed
    }
  }
}

// Records what the menu asks of the multiplayer service.
struct RecordingMultiplayer final : MenuMultiplayer {
  // Kept in call order, so a test can check the sequence as well as the number of calls.
  std::vector<std::string> calls;
  void disconnect() override { calls.push_back("disconnect"); }
  void setNickName(const std::string& nickName) override { calls.push_back("nick " + nickName); }
};

TEST_F(MainMenuTest, PlayDisconnectsFromTheMultiplayerServiceAndFriendsSetTheStoredNick) {
  auto net = std::make_shared<RecordingMultiplayer>();
  // The recorder is registered before the menu opens, so calls made while opening would be caught
  // too.
  e.setService<MenuMultiplayer>(net);
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  auto* mm = component<MainMenu>();
  mm->onPlayWithFriendsButton();
  mm->onBackButton();
  // Going back from the lobby adds no call, so the nickname is the single entry until Play is
  // pressed.
  EXPECT_EQ(net->calls, (std::vector<std::string>{"nick Henny"}));
  ASSERT_TRUE(click("PlayButton"));
  EXPECT_EQ(net->calls.back(), "disconnect");
  EXPECT_EQ(net->calls.size(), 2u);
}

TEST_F(MainMenuTest, StartSignsInToTheBackendUnderTheStoredName) {
  // SetUp turned logging off. The level has to go up before the menu opens, because the sign-in
  // message is written during the opening.
  e.log().setLevel(pc::LogLevel::Debug);
  e.log().setSink([](const pc::LogLine&) {});
  e.profile().setString("PlayerName", "Henny");
  openMenu();
  EXPECT_EQ(pref("gameSparkActivated"), 1);
  EXPECT_TRUE(e.log().contains("Authorizing Player..."));
}

}  // namespace
}  // namespace game::test
