// Every pop-up opens with its opening state and closes with its closing state, hidden 0.4 s
// later; the settings, quit, name and rate-us pop-ups do what their buttons say.
#include "game/progression/jokes.h"
#include "game/progression/settings_ui.h"
#include "game/shell/sound_manager.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

// Runs the menu's pop-ups through their buttons and the back key, on a profile that already has a
// name so that no pop-up covers the menu at the start. A table of cases drives the shared open and
// close pattern for both ways of closing. The remaining tests follow what a single pop-up changes:
// stored settings, sound sources, the player name, coins, the quit request, jokes and the
// leaderboard lists. Several wait 0.45 s after closing, because a pop-up stays on screen until its
// closing time has passed.
class PopupsTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
  }
  pc::Animator* animOf(const std::string& popup) { return obj(popup)->getComponentInChildren<pc::Animator>(true); }
};

// One pop-up's object names, the animator states expected while it opens and closes, and whether
// closing plays the button sound. Both pattern tests read the same rows, so a new pop-up added to
// the table is checked with its button and with the back key.
struct PatternCase {
  const char* openButton;  // a menu button, or "" when another pop-up opens it
  const char* popup;
  const char* closeButton;
  const char* opening;
  const char* closing;
  bool closeSound;
};

// All the cases run in one menu, one after another, so each must be fully closed before the next
// opens. NameUI is the one row that closes without a sound.
const PatternCase kPopupCases[] = {
    {"StoreButton", "StoreUI", "StoreHomeButton", "StoreAnimation", "StoreAnimationBack", true},
    {"AchievementButton", "AchievementUI", "AchievementBackButton", "AchievementAnimation", "AchievementAnimationBack",
     true},
    {"BadgesButton", "BadgesUI", "BadgesBackButton", "BadgesAnimation", "BadgesAnimationBack", true},
    {"SettingsButton", "SettingsUI", "SettingsHomeButton", "SettingsAnimation", "SettingsAnimationBack", true},
    {"QuitButton", "QuitUI", "QuitNoButton", "QuitAnimation", "QuitAnimationBack", true},
    {"PlayerNameButton", "NameUI", "NameCloseButton", "NameAnimation", "NameAnimationBack", false},
    {"FBShareButton", "FBLogin", "FBLaterButton", "FBAnimation", "FBAnimationBack", true},
    {"", "RateUs", "RateUsLaterButton", "RateUsAnimation", "RateUsAnimationBack", true},
    {"", "RateUsReward", "RateUsRewardOkButton", "RewardAnimation", "RewardAnimationBack", true},
    {"", "ShareReward", "ShareRewardOkButton", "RewardAnimation", "RewardAnimationBack", true},
    {"", "AdLoadingWaiting", "AdLoadingWaitingOkButton", "RewardAnimation", "RewardAnimationBack", true},
    {"", "AdLoadingFailed", "AdLoadingFailedOkButton", "RewardAnimation", "RewardAnimationBack", true},
    {"", "AchievementShowUI", "AchievementShowOkButton", "AchievementShowAnimation", "AchievementShowAnimationBack",
     true},
};

TEST_F(PopupsTest, EveryPopupFollowsThePattern) {
  for (const PatternCase& c : kPopupCases) {
    SCOPED_TRACE(c.popup);
    // An empty name has a zero first character, so those pop-ups are switched on directly instead
    // of through a button.
    if (*c.openButton)
      EXPECT_TRUE(click(c.openButton));
    else
      obj(c.popup)->setActive(true);
    run(1);
    ASSERT_TRUE(shown(c.popup));
    EXPECT_EQ(animOf(c.popup)->currentState(), c.opening);
    // Counted after the opening, so the opening click's own sound is not taken for the closing
    // one.
    size_t buttonSounds = sounds("buttonSound");
    EXPECT_TRUE(click(c.closeButton));
    EXPECT_EQ(animOf(c.popup)->currentState(), c.closing);
    EXPECT_EQ(sounds("buttonSound") - buttonSounds, c.closeSound ? 1u : 0u);
    // 0.3 s is 18 frames, before the 0.4 s hiding time. The 0.15 s below adds 9 more, which makes
    // 0.45 s and passes it.
    runSeconds(0.3f);
    EXPECT_TRUE(shown(c.popup)) << "still closing";
    runSeconds(0.15f);
    EXPECT_FALSE(shown(c.popup));
  }
}

TEST_F(PopupsTest, TheBackKeyClosesEachPopupAsItsOwnBackButtonDoes) {
  for (const PatternCase& c : kPopupCases) {
    SCOPED_TRACE(c.popup);
    if (*c.openButton)
      EXPECT_TRUE(click(c.openButton));
    else
      obj(c.popup)->setActive(true);
    run(1);
    ASSERT_TRUE(shown(c.popup));
    size_t buttonSounds = sounds("buttonSound");
    // The key is only queued here and the following frame acts on it, so the closing state is read
    // after that frame.
    e.input().pressEscape();
    run(1);
    EXPECT_EQ(animOf(c.popup)->currentState(), c.closing);
    EXPECT_EQ(sounds("buttonSound") - buttonSounds, c.closeSound ? 1u : 0u);
    runSeconds(0.5f);
    EXPECT_FALSE(shown(c.popup));
    EXPECT_FALSE(shown("QuitUI")) << "one press closes one pop-up and asks nothing more";
  }
}

TEST_F(PopupsTest, TheBackKeyClosesOnlyTheTopmostPopupThenAsksToQuit) {
  // The order of opening matters: RateUsReward comes second and lies on top, so the first key
  // press must close it and leave RateUs showing.
  obj("RateUs")->setActive(true);
  run(2);
  obj("RateUsReward")->setActive(true);  // opened over the rate-us pop-up
  run(1);
  e.input().pressEscape();
  run(1);
  runSeconds(0.5f);
  EXPECT_FALSE(shown("RateUsReward"));
  EXPECT_TRUE(shown("RateUs"));
  e.input().pressEscape();
  run(1);
  runSeconds(0.5f);
  EXPECT_FALSE(shown("RateUs"));
  EXPECT_FALSE(shown("QuitUI"));
  e.input().pressEscape();  // nothing open: the menu asks to quit
  run(1);
  EXPECT_TRUE(shown("QuitUI"));
  // The back key only opens the question. The quit request itself comes from the Yes button.
  EXPECT_FALSE(e.app().quitRequested);
}

TEST_F(PopupsTest, SoundSwitchSilencesEffectsAndASecondPressRestoresThem) {
  click("SettingsButton");
  run(1);
  auto* ui = component<SettingsUI>();
  // The icon shows what a press would do, not the present state, so the off sprite goes with sound
  // being on.
  EXPECT_EQ(ui->soundImage->sprite, ui->soundOffSprite) << "effects on: the icon offers to switch them off";
  EXPECT_TRUE(click("SoundButton"));
  EXPECT_EQ(pref("sound"), 0);
  EXPECT_FALSE(gm().isSoundAllow);
  // Switching effects off mutes the source by volume. The music switch, by contrast, stops its
  // source.
  EXPECT_EQ(SoundManager::instance->gameAudioSource->volume(), 0.f);
  EXPECT_EQ(ui->soundImage->sprite, ui->soundOnSprite);
  EXPECT_TRUE(click("SoundButton"));
  EXPECT_EQ(pref("sound"), 1);
  EXPECT_TRUE(gm().isSoundAllow);
  EXPECT_EQ(SoundManager::instance->chickenAudioSource->volume(), 1.f);
}

TEST_F(PopupsTest, MusicSwitchStopsAndRestartsTheMusic) {
  click("SettingsButton");
  run(1);
  // Asserted first, because finding the music stopped after the press would prove nothing if it
  // had not been playing.
  ASSERT_TRUE(SoundManager::instance->bgAudioSource->isPlaying());
  click("MusicButton");
  EXPECT_FALSE(SoundManager::instance->bgAudioSource->isPlaying());
  // This key is written with a capital, unlike the sound key, and both must match exactly.
  EXPECT_EQ(pref("Music"), 0);
  EXPECT_FALSE(gm().isMusicAllow);
  click("MusicButton");
  EXPECT_TRUE(SoundManager::instance->bgAudioSource->isPlaying());
  EXPECT_EQ(pref("Music"), 1);
  EXPECT_TRUE(gm().isMusicAllow);
}

TEST_F(PopupsTest, QuitYesQuitsTheApplication) {
  click("QuitButton");
  run(1);
  EXPECT_TRUE(click("QuitYesButton"));
  EXPECT_TRUE(e.app().quitRequested);
}

TEST_F(PopupsTest, NameIsSavedOnlyWhenNotEmpty) {
  click("PlayerNameButton");
  run(1);
  auto* field = obj("NameInput")->getComponent<pc::InputField>();
  field->setText("Rocket");
  // The save button follows the text as soon as it is set, with no frame in between.
  EXPECT_TRUE(button("NameSaveButton")->interactable);
  field->setText("");
  EXPECT_FALSE(button("NameSaveButton")->interactable);
  // A disabled button is refused by the router, so the empty name never reaches the save handler.
  EXPECT_FALSE(click("NameSaveButton"));
  field->setText("Rocket");
  // Opening the menu with a stored name already set this to 1. Clearing it lets the later check
  // prove that saving a name signs in again.
  e.profile().setInt("gameSparkActivated", 0);
  EXPECT_TRUE(click("NameSaveButton"));
  EXPECT_EQ(e.profile().getString("PlayerName"), "Rocket");
  EXPECT_EQ(gm().playerName, "Rocket");
  EXPECT_EQ(text("PlayerNameText"), "Rocket");
  EXPECT_FLOAT_EQ(obj("PlayerNameText")->getComponent<pc::Label>()->color.a, 1.f) << "a name is not dimmed";
  EXPECT_EQ(pref("gameSparkActivated"), 1);
  runSeconds(0.45f);
  EXPECT_FALSE(shown("NameUI"));
}

TEST_F(PopupsTest, ClosingTheNamePopupSavesNothing) {
  click("PlayerNameButton");
  run(1);
  // The typed text differs from the stored Henny, so an unwanted save would show in the check
  // below.
  obj("NameInput")->getComponent<pc::InputField>()->setText("Nobody");
  click("NameCloseButton");
  runSeconds(0.45f);
  EXPECT_EQ(e.profile().getString("PlayerName"), "Henny");
}

TEST_F(PopupsTest, RatingOpensTheListingAndPays1500EveryTime) {
  for (int round = 1; round <= 2; ++round) {
    obj("RateUs")->setActive(true);
    run(1);
    EXPECT_TRUE(click("RateUsButton"));
    // The reward is paid in both rounds: 100 + 1500 = 1600 after the first and 3100 after the
    // second.
    EXPECT_EQ(pref("totalCoins"), 100 + 1500 * round);
    EXPECT_EQ(text("MenuCoinsText"), std::to_string(100 + 1500 * round));
    EXPECT_FALSE(shown("RateUs")) << "hidden at once";
    EXPECT_TRUE(shown("RateUsReward"));
    EXPECT_EQ(text("RewardCoinsText"), "1500 COINS");
    // The reward pop-up has to close fully before the next round, or it would still cover RateUs
    // and its button.
    click("RateUsRewardOkButton");
    runSeconds(0.45f);
  }
  ASSERT_EQ(e.app().openedUrls.size(), 2u);
  EXPECT_EQ(e.app().openedUrls[0], "market://details?id=com.plumecross.game");
}

TEST_F(PopupsTest, JokePanelShowsADrawnJokeAndASingleJokeAlways) {
  auto* jokes = component<Jokes>();
  ASSERT_GE(jokes->jokesList.size(), 12u);
  // The panel's parent is switched on first, because the question and answer are compared with the
  // joke drawn when the panel becomes active.
  jokes->gameObject()->transform().parent()->gameObject()->setActive(true);
  EXPECT_EQ(jokes->questionsText->text, jokes->jokesList[static_cast<size_t>(jokes->index)].questions);
  EXPECT_EQ(jokes->answersText->text, jokes->jokesList[static_cast<size_t>(jokes->index)].answers);
  // With a single joke left, 0 is the one valid index. Switching the panel off and on asks for a
  // new draw, and repeating it five times checks that none leaves the list.
  jokes->jokesList.resize(1);
  for (int i = 0; i < 5; ++i) {
    jokes->gameObject()->setActive(false);
    jokes->gameObject()->setActive(true);
    EXPECT_EQ(jokes->index, 0);
  }
}

TEST_F(PopupsTest, LeaderboardButtonsOpenTheListsAndFetchThem) {
  // The fetch messages are checked through the log, which SetUp turned off, so the level is raised
  // before the first list opens.
  e.log().setLevel(pc::LogLevel::Debug);
  e.log().setSink([](const pc::LogLine&) {});
  EXPECT_TRUE(click("LeaderboardButton"));
  EXPECT_TRUE(click("LeaderboardEndlessButton"));
  EXPECT_TRUE(shown("LeaderboardEndless"));
  EXPECT_TRUE(e.log().contains("Fetching Leaderboard Data..."));
  EXPECT_TRUE(click("LeaderboardEndlessBackButton"));
  // The lists disappear at once on their back button, without the closing delay of the pop-ups in
  // the table, so no time is run here.
  EXPECT_FALSE(shown("LeaderboardEndless"));
  EXPECT_TRUE(click("LeaderboardMultiplayerButton"));
  EXPECT_TRUE(shown("LeaderboardMultiplayer"));
  EXPECT_TRUE(e.log().contains("Fetching Multiplayer Leaderboard Data..."));
  EXPECT_TRUE(click("LeaderboardMultiplayerBackButton"));
  EXPECT_FALSE(shown("LeaderboardMultiplayer"));
  EXPECT_TRUE(shown("LeaderboardOption")) << "the choice stays open under the lists";
  EXPECT_TRUE(click("LeaderboardOptionBackButton"));
  EXPECT_FALSE(shown("LeaderboardOption"));
}

}  // namespace
}  // namespace game::test
