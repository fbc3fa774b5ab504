// Game over, the revive through a rewarded video, and the final results.
#include <cmath>

#include <fmt/format.h>

#include "engine/components.h"
#include "game/race/character_ai.h"
#include "game/race/game_over_ui.h"
#include "game/services/ad_manager.h"
#include "game/services/local_ad_provider.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "race_fixture.h"

namespace game::test {
namespace {

// Takes a race to the player's death, by a car or by standing still, and follows what comes next:
// the offered revive, the advert, and either a return to the race or the results. The rewarded
// video has to be loaded before a revive is clicked, and a scripted outcome has to be set before
// that click because it applies to the next advert. Results put the player's record into the same
// list as the AI records and update stored counters, so many checks look for a second write.
class GameOverTest : public RaceFixture {
 protected:
  // A fatal assertion in a helper leaves just that helper, so the calling test continues after a
  // failure here.
  void startRaceWithAds(int players = 95, uint32_t seed = 77) {
    startRace(players, seed);
    run(0.5f);  // the advertising manager loads its first video
    // The tests run left to right, so a missing manager or advert fails the assertion before it is
    // dereferenced.
    ASSERT_TRUE(AdManager::instance && AdManager::instance->rewardedAd && AdManager::instance->rewardedAd->isLoaded());
  }
  // The car appears on the player itself, so contact follows within a few frames. An active shield
  // would take the hit instead.
  void carDeath() {
    engine.instantiate("Car0", player().transform().position(), {});
    run(0.1f);
    ASSERT_TRUE(gp().issGameOver);
  }
  void clickName(const std::string& name) {
    auto* g = engine.find(name);
    ASSERT_NE(g, nullptr) << name;
    ASSERT_TRUE(g->getComponent<pc::Button>()->click()) << name;
  }
  // A missing object yields a marker text, so the failed comparison names it and no null pointer
  // is followed.
  std::string label(const std::string& name) {
    auto* g = engine.find(name);
    return g ? g->getComponent<pc::Label>()->text : "<missing " + name + ">";
  }
  // A label of the game-over screen, addressed as a script does ("GameOverUI.positionText").
  std::string overLabel(const std::string& field) {
    // Going through the screen's own field matters because "positionText" is also the name of the
    // live label: label() reads "PLACE: ..." there, while this reads "POSITION: ...".
    auto* go = gp().gameOverUIObject->getComponent<GameOverUI>();
    pc::GameObject* g = go->fieldObject(field);
    return g ? g->getComponent<pc::Label>()->text : "<missing " + field + ">";
  }
  LocalAdProvider& ads() { return localAdProvider(engine); }
};

TEST_F(GameOverTest, ScreenShowsRoadsAndPositionAndOffersARevive) {
  startRaceWithAds();
  carDeath();
  run(1.f);
  ASSERT_TRUE(engine.find("gameOverUIObject"));
  EXPECT_EQ(label("roadsCrossed"), "ROADS CROSSED: 0");
  // The player dies about half a second into the race, before a poll has ranked it, so the place
  // is still the full 95.
  EXPECT_EQ(overLabel("positionText"), "POSITION: 95/95");
  EXPECT_TRUE(engine.find("videoImage"));
  EXPECT_EQ(engine.find("gameOverUIObject")->getComponent<pc::Animator>()->currentState(), "GameOverAnimation");
}

TEST_F(GameOverTest, OfferRunningOutShowsTheResultsOnce) {
  startRaceWithAds();
  int roadsBefore = prefs().getInt(PlayerPrefTag::totalRoadsCount);
  carDeath();
  run(1.f);
  auto* gauge = engine.find("videoImage")->getComponent<pc::Image>();
  // Three seconds after the death the gauge is well down but the offer still stands; 2.5 seconds
  // later it has run out and the results are up.
  run(2.f);
  EXPECT_LT(gauge->fillAmount, 0.6f);
  EXPECT_FALSE(gp().resultsShown());
  run(2.5f);
  EXPECT_TRUE(gp().resultsShown());
  EXPECT_TRUE(engine.find("completeGameOverUIObject"));
  EXPECT_FALSE(engine.find("GameOverPanel"));
  gp().showAllPlayerStatsAtGameOver();  // a late second answer changes nothing
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::totalRoadsCount), roadsBefore + gp().roadCrossed);
  // The 94 AI records plus the player's one make 95; a second pass through the results would leave
  // 96.
  EXPECT_EQ(gp().charactersList.size(), 95u);
  EXPECT_TRUE(gp().isGameEndCompletely);
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::revivalAdCount), 0);
}

struct DeclineCase {
  const char* name;
  AdOutcome outcome;
};
// Runs the same checks for each outcome that ends without a reward.
class ReviveNotGrantedTest : public GameOverTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(ReviveNotGrantedTest, EndsTheRaceWithResultsWrittenOnce) {
  startRaceWithAds();
  // No road is crossed in this race, so the known total of 7 has to survive the writing of the
  // results.
  prefs().setInt(PlayerPrefTag::totalRoadsCount, 7);
  ads().setNextOutcome(GetParam().outcome);
  carDeath();
  run(1.f);
  clickName("reviveButton");
  // The attempt is counted at the click, before its outcome is known; the count is back at 0 once
  // the race has ended.
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::revivalAdCount), 1);
  ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 12.f));
  EXPECT_FALSE(GameManager::instance->isTryingToRevive);
  // Whatever still runs after the results must not end the race a second time, which would show as
  // a 96th record.
  run(8.f);  // the gauge and the video both finish meanwhile
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::totalRoadsCount), 7);
  EXPECT_EQ(gp().charactersList.size(), 95u);
  EXPECT_TRUE(gp().issGameOver);
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::revivalAdCount), 0);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(GameOver, ReviveNotGrantedTest,
                         ::testing::Values(DeclineCase{"ClosedEarly", AdOutcome::ClosedEarly},
                                           DeclineCase{"FailedToLoad", AdOutcome::FailedToLoad}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GameOverTest, GrantedReviveRestartsAtTheStartPointAndTheNextDeathOffersNoRevive) {
  startRaceWithAds();
  ads().setNextOutcome(AdOutcome::Rewarded);
  // Read before the death, since the revive has to bring the player back to exactly this point.
  pc::Vec3 start = player().currentStartPosition;
  pc::GameObject* distance = gp().playerDistanceText_gameplay->gameObject();
  pc::GameObject* speedButton = gp().speedoPowerupText->gameObject()->transform().parent()->gameObject();
  ASSERT_TRUE(distance->activeInHierarchy());
  carDeath();
  run(1.f);
  EXPECT_FALSE(distance->activeInHierarchy()) << "the live HUD is hidden under the game-over screen";
  EXPECT_FALSE(speedButton->activeInHierarchy()) << "and the power-up buttons take no presses there";
  clickName("reviveButton");
  // The game-over flag clears when the revive is granted, so waiting on it avoids assuming a
  // length for the video.
  ASSERT_TRUE(runUntil([&] { return !gp().issGameOver; }, 10.f));
  EXPECT_TRUE(distance->activeInHierarchy()) << "back as it was after the revive";
  EXPECT_TRUE(speedButton->activeInHierarchy());
  EXPECT_FALSE(gp().resultsShown());
  EXPECT_FALSE(engine.find("gameOverUIObject"));
  EXPECT_EQ(player().transform().position(), start);
  EXPECT_FALSE(player().isDead);
  EXPECT_EQ(player().playerAnim->currentState(), "Idle");
  // The camera must be a child of the player again, or it would not follow the revived chicken.
  EXPECT_EQ(gp().cameraObject->transform().parent(), &player().transform());
  // Unlike the declined case, the count stays at 1 because the race goes on; it marks the revive
  // as used for the next death.
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::revivalAdCount), 1);
  // Second death: no offer, results three seconds after the screen opens.
  carDeath();
  run(1.f);
  EXPECT_FALSE(engine.find("videoImage"));
  // This makes 3.9 seconds since the second car appeared, and the next wait makes 4.3; the results
  // must open between the two.
  run(2.8f);
  EXPECT_FALSE(gp().resultsShown());
  run(0.4f);
  EXPECT_TRUE(gp().resultsShown());
}

TEST_F(GameOverTest, ReviveAfterAnIdleDeathLetsTheNextCarDeathCrackTheScreen) {
  startRaceWithAds();
  ads().setNextOutcome(AdOutcome::Rewarded);
  // With the half second from the helper this is 15.5 seconds of standing still, past the idle
  // limit of 15.
  run(15.f);
  ASSERT_TRUE(gp().isStaticDeath);
  run(0.6f);
  clickName("reviveButton");
  ASSERT_TRUE(runUntil([&] { return !gp().issGameOver; }, 10.f));
  // A flag left set would send the next death down the idle path, which shows no crack.
  EXPECT_FALSE(gp().isStaticDeath);
  carDeath();
  // The crack is short-lived, so it is looked for a quarter of a second after the car appears.
  run(0.15f);
  EXPECT_TRUE(engine.find("crackImage"));
}

struct RowsCase {
  int ahead;  // AI chickens ahead of the player
  bool ownRow;
};
class ResultRowsTest : public GameOverTest, public ::testing::WithParamInterface<RowsCase> {};

// Gives a chosen number of chickens a larger distance than the player's 20 and the rest a smaller
// one, then checks the table built from that order.
TEST_P(ResultRowsTest, FiveBestRowsThePlayersOwnRowAndTheRealPlace) {
  startRaceWithAds(95, 5);
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  const int ahead = GetParam().ahead;
  // With ahead = 5, chickens 0 to 4 get 50 to 54 and the others 1, so the player's 20 lands in
  // place 6.
  for (int i = 0; i < 94; ++i) gp().updateCharacterDistance(i, i < ahead ? 50.f + static_cast<float>(i) : 1.f);
  player().transform().setPosition(player().spawnPointPosition + pc::Vec3{0, 0, -20.f});
  gp().showPlayerPosition();
  ASSERT_EQ(gp().place(), ahead + 1);
  gp().isStaticDeath = true;  // dies where it stands, so its distance stays 20
  player().death();
  ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 7.f));
  // The five largest distances, best first; the player's record among them when it is.
  std::vector<std::string> want;
  // The largest distance belongs to index ahead - 1. For 20 ahead the rows read 69, 68, 67, 66 and
  // 65; for 4 ahead they read 53, 52, 51 and 50, and the player's 20 takes the fifth.
  for (int i = ahead - 1; i >= 0 && want.size() < 5; --i)
    want.push_back(fmt::format("{:.2f}m", 50.f + static_cast<float>(i)));
  if (want.size() < 5) want.push_back("20.00m");
  while (want.size() < 5) want.push_back("1.00m");
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(label("playerPositionsText" + std::to_string(r)), std::to_string(r + 1));
    EXPECT_EQ(label("playerDistanceText" + std::to_string(r)), want[static_cast<size_t>(r)]) << r;
  }
  // The separate row is for a player outside the best five; within them its record is already in
  // the table.
  EXPECT_EQ(engine.find("playerPostionStats_gameOver") != nullptr, GetParam().ownRow);
  if (GetParam().ownRow) {
    EXPECT_EQ(label("playerPositionText_gameOver"), std::to_string(ahead + 1));
    EXPECT_EQ(label("playerNameText_gameOver"), "Player Name");
    // This row has two spaces before the unit, while the five table rows have none.
    EXPECT_EQ(label("playerDistanceText_gameOver"), "20.00  m");
  }
  // The poll keeps running over a list that now holds the player too; the place stays real.
  run(2.5f);
  EXPECT_EQ(gp().place(), ahead + 1);
  EXPECT_EQ(overLabel("positionText"), "POSITION: " + std::to_string(ahead + 1) + "/95");
  EXPECT_EQ(label("positionText"), "PLACE: " + std::to_string(ahead + 1));
  EXPECT_TRUE(engine.find("completeGameOverUIObject"));
}

// Four and five ahead sit on either side of the limit: place 5 is the last inside the table, and
// place 6 is the first with a row of its own.
INSTANTIATE_TEST_SUITE_P(GameOver, ResultRowsTest,
                         ::testing::Values(RowsCase{0, false}, RowsCase{4, false}, RowsCase{5, true},
                                           RowsCase{20, true}));

TEST_F(GameOverTest, ReportsWhileTheResultsShowReachEachChickensOwnRecord) {
  startRace(95, 31);
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  // Each chicken gets its own index as distance, so sorting moves the records away from spawn
  // order.
  for (int i = 0; i < 94; ++i) gp().updateCharacterDistance(i, static_cast<float>(i));
  gp().showAllPlayerStatsAtGameOver();  // sorts the list, the player's own record included
  // Base 500 gives 500 to 593, rising with the index; base -900 gives 900 down to 807, falling
  // with it. An update that used the index as a list position would write to the wrong record.
  for (float base : {500.f, -900.f}) {
    // Ascending, then descending by spawn index: each pass reorders the sorted list.
    for (int i = 0; i < 94; ++i) gp().updateCharacterDistance(i, std::fabs(base + static_cast<float>(i)));
    // The player's record has no CharacterAI and is skipped; the count proves that all 94 others
    // were compared.
    int checked = 0;
    for (auto& r : gp().charactersList)
      if (auto* ai = r.characterObject->getComponent<CharacterAI>()) {
        EXPECT_FLOAT_EQ(r.distance, std::fabs(base + static_cast<float>(ai->characterAIID)));
        ++checked;
      }
    EXPECT_EQ(checked, 94);
    gp().showOtherPlayerStats();  // sorts again
  }
}

TEST_F(GameOverTest, WinnerBannerShowsForAFirstPlace) {
  startRaceWithAds(95, 6);
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  for (int i = 0; i < 94; ++i) gp().updateCharacterDistance(i, 1.f);
  player().transform().setPosition(player().spawnPointPosition + pc::Vec3{0, 0, -3.f});
  // The place is polled before the death so that the results find the player first, at 3 against
  // 1.
  gp().showPlayerPosition();
  gp().isStaticDeath = true;
  player().death();
  ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 7.f));
  EXPECT_TRUE(engine.find("winnerObject"));
  EXPECT_EQ(gp().place(), 1);
  // The banner is still up 1.8 seconds after the results appear and gone at 1.9.
  run(1.8f);
  EXPECT_TRUE(engine.find("winnerObject"));
  run(0.1f);
  EXPECT_FALSE(engine.find("winnerObject"));
}

TEST_F(GameOverTest, AdCountAlternatesOverFinishedRaces) {
  int want[] = {1, 0, 1, 0};
  for (int race = 0; race < 4; ++race) {
    if (race == 0) {
      startRaceWithAds(95, 8);
    } else {
      // Later races load the scene again in the same engine, so the stored count carries over from
      // race to race and can alternate.
      engine.loadScene(1);
      run(0.5f);
    }
    gp().isStaticDeath = true;
    player().death();
    ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 7.f));
    EXPECT_EQ(prefs().getInt(PlayerPrefTag::adCount), want[race]) << race;
  }
}

TEST_F(GameOverTest, ContinueStartsANewRaceAndHomeGoesToTheMenu) {
  startRaceWithAds(95, 9);
  gp().isStaticDeath = true;
  player().death();
  ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 7.f));
  clickName("continueButton");
  EXPECT_TRUE(gp().isGameEndCompletely);
  // Both races use scene 1, so the index cannot show the change; the generation count rises with a
  // new load.
  ASSERT_TRUE(runUntil([&] { return engine.sceneGeneration() > 1; }, 5.f));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  run(0.2f);
  EXPECT_EQ(gp().roadCrossed, 0);
  // The racer count lives in the game manager and survives the load, while the crossed roads start
  // again from 0.
  EXPECT_EQ(GameManager::instance->totalPlayers, 95);
  gp().isStaticDeath = true;
  player().death();
  ASSERT_TRUE(runUntil([&] { return gp().resultsShown(); }, 7.f));
  clickName("homeButton");
  EXPECT_TRUE(engine.find("sponserPanelObject"));
  // The interstitial holds the game until the player closes it; then the menu loads.
  ASSERT_TRUE(runUntil([&] { return ads().showingAdvert() != nullptr; }, 8.f));
  run(3.f);
  EXPECT_EQ(engine.activeSceneIndex(), 1) << "nothing moves under the advert";
  ASSERT_TRUE(ads().closeShowingAdvert());
  ASSERT_TRUE(runUntil([&] { return engine.activeSceneIndex() == 0; }, 8.f));
}

TEST_F(GameOverTest, AnAdvertOnScreenHoldsTheRaceStillUntilItIsClosed) {
  startRaceWithAds();
  carDeath();
  run(1.f);
  // No scripted outcome: the video pays at its end and stays on screen until it is closed.
  clickName("reviveButton");
  ASSERT_TRUE(runUntil([&] { return ads().showingAdvert() != nullptr; }, 2.f));
  // Any chicken will do: its position shows whether the race moves under the advert.
  auto* ai = engine.findObjectsOfType<CharacterAI>().front();
  const pc::Vec3 aiAt = ai->transform().position();
  const double t0 = engine.time().time();
  run(30.f);  // longer than the idle countdown of a revived chicken and the AI's own deaths
  ASSERT_NE(ads().showingAdvert(), nullptr);
  EXPECT_TRUE(engine.gamePaused());
  // Exact equality is right here because a paused clock does not advance at all.
  EXPECT_EQ(engine.time().time(), t0);
  EXPECT_EQ(ai->transform().position(), aiAt);
  auto* audio = dynamic_cast<pc::RecordingAudio*>(engine.audio());
  // The cast gives null for any other audio backend, and the paused state can be read from the
  // recording one alone.
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->paused()) << "sounds hold while the advert shows";
  ASSERT_TRUE(ads().closeShowingAdvert());
  ASSERT_TRUE(runUntil([&] { return !gp().issGameOver; }, 5.f)) << "the revive is granted once the advert closes";
  EXPECT_FALSE(engine.gamePaused());
  run(3.f);
  EXPECT_FALSE(player().isDead);
  // The clock has to go on from where it stopped, without adding the 30 seconds spent under the
  // advert.
  EXPECT_GT(engine.time().time(), t0 + 2.9);
  EXPECT_NE(ai->transform().position(), aiAt);
}

}  // namespace
}  // namespace game::test
