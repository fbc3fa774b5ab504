// The achievements pop-up: reward labels, button states, progress, collection and the multiplier.
#include "game/progression/achievement_ui.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

// Drives the achievements list through a real menu scene and checks it against the stored profile
// keys. A typical test writes unlock or progress keys, opens the pop-up so the rows are filled
// from them, then reads row children by index and collects through a row's own button. Collecting
// is followed through stored coins or power-ups, the collected count and the reward panel that
// appears. Keys have to be written before open(), because the rows are read right after it.
class AchievementsTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
    ui = component<AchievementUI>();
  }
  void open() {
    click("AchievementButton");
    run(1);
  }
  // Rows are addressed by child position: 0 is the achievement text, 1 the reward text, 2 the
  // collect button, 3 the object that replaces it once collected, and 4 the progress label.
  // Reordering a row's children breaks these tests.
  pc::GameObject* part(int row, int p) {
    return ui->achievementParentObject->transform().getChild(row)->getChild(p)->gameObject();
  }
  std::string partText(int row, int p) { return part(row, p)->getComponent<pc::Label>()->text; }
  pc::GameObject* showPanel(int panel) {
    return ui->achievementShowObject->transform().getChild(0)->getChild(panel)->gameObject();
  }
  AchievementUI* ui = nullptr;
};

TEST_F(AchievementsTest, EveryAchievementHasARowWithItsRewardText) {
  open();
  ASSERT_EQ(ui->achievementParentObject->transform().childCount(), 28);
  for (int i = 0; i < 28; ++i) {
    const auto& r = ui->achievementList[static_cast<size_t>(i)];
    EXPECT_EQ(partText(i, 0), r.achievementText);
    // The case for both kinds has to come before the single ones, since a row with speed and
    // shield counts would also match the speed test. Its text is fixed at 2 and 2, while the
    // others print the row's own count.
    std::string expected =
        !r.isPowerup ? "Reward: " + std::to_string(r.coinsReward) + " Coins"
        : (r.speedPowerupCount >= 1 && r.shieldPowerupCount >= 1) ? "Reward: 2 Shield and 2 Speed Power"
        : r.speedPowerupCount >= 1 ? "Reward: " + std::to_string(r.speedPowerupCount) + " Speed Power"
                                   : "Reward: " + std::to_string(r.shieldPowerupCount) + " Shield Power";
    EXPECT_EQ(partText(i, 1), expected) << "row " << i;
  }
  EXPECT_EQ(partText(2, 1), "Reward: 2 Speed Power");
  EXPECT_EQ(partText(6, 1), "Reward: 2 Shield Power");
}

TEST_F(AchievementsTest, ButtonsFollowTheLockedUnlockedAndCollectedStates) {
  e.profile().setInt("achievementNumberUnlocked1", 1);
  e.profile().setInt("achievementNumberUnlocked2", 1);
  e.profile().setInt("achievementNumberCollected2", 1);
  open();
  auto* locked = part(0, 2)->getComponent<pc::Button>();
  EXPECT_TRUE(part(0, 2)->activeSelf());
  // A locked row still shows its collect button but disables it, so visibility alone does not tell
  // locked from unlocked.
  EXPECT_FALSE(locked->interactable);
  EXPECT_FALSE(part(0, 3)->activeSelf());
  EXPECT_TRUE(part(1, 2)->getComponent<pc::Button>()->interactable);
  EXPECT_FALSE(part(1, 3)->activeSelf());
  EXPECT_FALSE(part(2, 2)->activeSelf());
  EXPECT_TRUE(part(2, 3)->activeSelf());
}

TEST_F(AchievementsTest, ProgressLabelsShowTheStoredCountsOnlyOnRowsThatShowProgress) {
  e.profile().setInt("totalRoadsCount", 130);
  e.profile().setInt("gamesWinCount", 4);
  e.profile().setFloat("distanceTravelled", 120.9f);
  open();
  EXPECT_EQ(partText(4, 4), "Roads Crossed: 130/100");
  EXPECT_EQ(partText(7, 4), "Roads Crossed: 130/1000");
  EXPECT_EQ(partText(16, 4), "Wins Count: 4");
  // The distance is cut to whole metres, not rounded: 120.9 reads 120m.
  EXPECT_EQ(partText(25, 4), "Distance Travelled: 120m");
  EXPECT_FALSE(part(0, 4)->activeSelf());
  EXPECT_TRUE(part(4, 4)->activeSelf());
}

TEST_F(AchievementsTest, CollectingCoinsPaysAndRaisesTheMultiplier) {
  e.profile().setInt("achievementNumberUnlocked1", 1);
  open();
  size_t unlocks = sounds("unlockSound");
  EXPECT_TRUE(part(1, 2)->getComponent<pc::Button>()->click());
  EXPECT_EQ(pref("totalCoins"), 100 + 250);
  EXPECT_EQ(ui->coinsText->text, "350");
  EXPECT_EQ(pref("achievementNumberCollected1"), 1);
  // The stored count starts at 1, so one collection makes it 2.
  EXPECT_EQ(pref("achievementCollectedCount"), 2);
  EXPECT_EQ(sounds("unlockSound") - unlocks, 1u);
  EXPECT_TRUE(ui->achievementShowObject->activeSelf());
  EXPECT_TRUE(showPanel(1)->activeSelf());
  EXPECT_EQ(showPanel(1)->transform().getChild(2)->gameObject()->getComponent<pc::Label>()->text, "250 COINS");
  EXPECT_FALSE(part(1, 2)->activeSelf());
  EXPECT_TRUE(part(1, 3)->activeSelf());
}

TEST_F(AchievementsTest, CollectingPowerupsShowsTheMatchingPanel) {
  struct Case {
    int row;
    int panel;
    int speed, shield;
    const char* label;  // nullptr: the fixed both-kinds panel
  };
  int collected = 1;
  for (Case c :
       {Case{2, 2, 2, 0, "2 SPEED POWERUPS"}, Case{6, 3, 0, 2, "2 SHIELD POWERUPS"}, Case{3, 4, 2, 2, nullptr}}) {
    SCOPED_TRACE(c.row);
    // Clearing both stocks makes the later comparisons show this reward alone, while the collected
    // count carries over from case to case.
    e.profile().setInt("speedPowerup", 0);
    e.profile().setInt("shieldPowerup", 0);
    e.profile().setInt("achievementNumberUnlocked" + std::to_string(c.row), 1);
    open();
    // Rows come six to a page, so row 6 needs 6 / 6 = 1 press and rows 2 and 3 need none.
    for (int page = 0; page < c.row / 6; ++page) click("AchievementNextButton");
    ASSERT_TRUE(part(c.row, 2)->getComponent<pc::Button>()->click());
    ++collected;
    EXPECT_EQ(pref("speedPowerup"), c.speed);
    EXPECT_EQ(pref("shieldPowerup"), c.shield);
    EXPECT_EQ(pref("achievementCollectedCount"), collected);
    // Exactly one of the four reward panels may be active, so a panel left on from the previous
    // case fails here.
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(showPanel(p)->activeSelf(), p == c.panel) << "panel " << p;
    if (c.label) {
      EXPECT_EQ(showPanel(c.panel)->transform().getChild(2)->gameObject()->getComponent<pc::Label>()->text, c.label);
    }
    click("AchievementShowOkButton");
    runSeconds(0.45f);  // the reward panel covers the list until it has closed
    click("AchievementBackButton");
    runSeconds(0.45f);
  }
}

TEST_F(AchievementsTest, PagesShowSixRowsAtATime) {
  open();
  EXPECT_TRUE(part(0, 0)->activeInHierarchy());
  EXPECT_FALSE(part(6, 0)->activeInHierarchy());
  // 28 rows at six a page make five pages, the last holding four.
  EXPECT_EQ(text("AchievementPageText"), "1 / 5");
  EXPECT_FALSE(button("AchievementPreviousButton")->interactable);
  click("AchievementNextButton");
  run(1);
  EXPECT_TRUE(part(6, 0)->activeInHierarchy());
  EXPECT_FALSE(part(0, 0)->activeInHierarchy());
}

}  // namespace
}  // namespace game::test
