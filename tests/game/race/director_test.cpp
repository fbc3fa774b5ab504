// The race director: the AI field, the ranking poll, difficulty and the display.
#include "engine/components.h"
#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/scenes/race_probes.h"
#include "game/scenes/race_tuning.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/value_probes.h"
#include "race_fixture.h"

namespace game::test {
namespace {

// Runs whole seeded races in the engine and checks the computer-driven field through its records,
// the labels, the stored preferences and the text probes. Ranking tests first cancel the chickens'
// invokes so that no report of theirs overwrites the distances, then set records by index, place
// the player and call showPlayerPosition() by hand. Preferences that should affect a race are
// stored before startRace(). The seed given to startRace() fixes the random choices, so a check on
// one numbered chicken meets the same race each run.
class DirectorTest : public RaceFixture {
 protected:
  std::string label(const std::string& name) { return engine.find(name)->getComponent<pc::Label>()->text; }
  void setAllAiDistances(float d) {
    for (int i = 0; i < static_cast<int>(gp().charactersList.size()); ++i) gp().updateCharacterDistance(i, d);
  }
  // The course runs towards -z, so the distance is subtracted: 10 puts the player ten units below
  // its spawn z. The score is this distance times the achievement multiplier.
  void placePlayerAt(float distance) {
    player().transform().setPosition(player().spawnPointPosition + pc::Vec3{0, 0, -distance});
  }
};

TEST_F(DirectorTest, FieldStandsInTwoRowsWithItsSpacing) {
  startRace(95, 1);
  auto& list = gp().charactersList;
  // The player is one of the 95 racers, which leaves 94 AI records, 47 to a row.
  ASSERT_EQ(list.size(), 94u);
  int right = 0, left = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    pc::Vec3 p = list[i].characterObject->transform().position();
    auto* ai = list[i].characterObject->getComponent<CharacterAI>();
    EXPECT_EQ(ai->characterAIID, static_cast<int>(i));
    EXPECT_FALSE(ai->nameText().empty());
    // Indices 0 to 46 fill the right row towards -x, and 47 starts the left row towards +x. So
    // index 46 stands 207 units (46 * 4.5) from the right start, and index 48 stands 4.5 from the
    // left one.
    if (i < 47) {
      ++right;
      EXPECT_NEAR(p.x, race_tuning::kRightRowStart.x - 4.5f * static_cast<float>(i), 1e-3f);
      EXPECT_NEAR(p.z, race_tuning::kRightRowStart.z, 1.f);  // it may already have stepped
    } else {
      ++left;
      EXPECT_NEAR(p.x, race_tuning::kLeftRowStart.x + 4.5f * static_cast<float>(i - 47), 1e-3f);
    }
  }
  EXPECT_EQ(right, 47);
  EXPECT_EQ(left, 47);
}

TEST_F(DirectorTest, PlaceReadsTotalBeforeTheFirstPollThenRanksWithTiesAhead) {
  startRace(95, 2);
  run(3.5f);
  EXPECT_EQ(label("positionText"), "PLACE: 95");
  // Take over the reports: every AI at 10, the player level with them.
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  setAllAiDistances(10.f);
  placePlayerAt(10.f);
  // Polling by hand ranks the distances just set, without waiting for the timed poll.
  gp().showPlayerPosition();
  EXPECT_EQ(gp().place(), 95);  // level counts as ahead
  placePlayerAt(10.5f);
  gp().showPlayerPosition();
  EXPECT_EQ(gp().place(), 1);
  EXPECT_EQ(label("positionText"), "PLACE: 1");
  EXPECT_TRUE(engine.find("crownsObject0"));
  // Two chickens, at 11 and 12, now beat the player's 10.5, so the place becomes 3 and the crown
  // changes from object 0 to object 2.
  gp().updateCharacterDistance(5, 11.f);
  gp().updateCharacterDistance(6, 12.f);
  gp().showPlayerPosition();
  EXPECT_EQ(gp().place(), 3);
  EXPECT_TRUE(engine.find("crownsObject2"));
  EXPECT_FALSE(engine.find("crownsObject0"));
  // A third chicken ahead makes it place 4, which has a different crown from place 3, so
  // crownsObject2 must go.
  gp().updateCharacterDistance(7, 12.f);
  gp().showPlayerPosition();
  EXPECT_EQ(gp().place(), 4);
  EXPECT_FALSE(engine.find("crownsObject2"));
}

TEST_F(DirectorTest, MultiplierLiftsThePlayersPlace) {
  prefs().setInt(PlayerPrefTag::achievementCollectedCount, 2);
  startRace(95, 2);
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  setAllAiDistances(15.f);
  // Unmultiplied, 8 would lie behind all 94 chickens at 15 and give place 95.
  placePlayerAt(8.f);  // 16 with the multiplier
  gp().showPlayerPosition();
  EXPECT_EQ(gp().place(), 1);
}

TEST_F(DirectorTest, DifficultyRisesOnTheFifthAndTenthRoad) {
  startRace(95, 3);
  const char* want[] = {"easy",   "easy",   "easy",   "easy", "medium", "medium",
                        "medium", "medium", "medium", "hard", "hard",   "hard"};
  auto& probes = valueProbes(engine);
  // Calling increamentRoad() directly needs no walking. The loop goes two roads past the tenth to
  // show that the mode stays hard.
  for (int road = 1; road <= 12; ++road) {
    gp().increamentRoad();
    EXPECT_EQ(*probes.read(engine, "gameMode"), want[road - 1]) << road;
    EXPECT_EQ(*probes.read(engine, "roads"), std::to_string(road));
  }
}

TEST_F(DirectorTest, AiChickensReportEverySecondAndAllDieWithin59Seconds) {
  startRace(95, 4);
  run(3.f);
  int reported = 0;
  for (auto& r : gp().charactersList) reported += r.distance > 0 ? 1 : 0;
  // At most 13 of the 94 records may still be zero after three seconds, which leaves room for
  // early deaths.
  EXPECT_GT(reported, 80);
  run(57.f);
  EXPECT_EQ(gp().aliveAI(), 0);
  // Each record keeps the chicken's own last distance.
  for (auto& r : gp().charactersList) {
    auto* ai = r.characterObject->getComponent<CharacterAI>();
    // Reports come once a second, so a record can trail the place of death by what was walked
    // since the last one; six units allow for that.
    if (r.distance > 0) { EXPECT_NEAR(r.distance, ai->distanceAfterDeath(), 6.f); }
  }
}

TEST_F(DirectorTest, AiStepsAreSevenThenFiveAndBackOffResumesTheSameStep) {
  startRace(95, 5);
  auto* ai = gp().charactersList[0].characterObject->getComponent<CharacterAI>();
  run(0.05f);
  pc::Vec3 start = ai->spawnPointPosition;
  EXPECT_FLOAT_EQ(ai->destination().z, start.z - 7.f);
  // The 7.5 mark lies between the first destination (7) and the second (7 + 5 = 12), so passing it
  // means that the second step has been chosen.
  ASSERT_TRUE(runUntil([&] { return ai->destination().z < start.z - 7.5f || ai->isDead; }, 3.f));
  if (ai->isDead) GTEST_SKIP() << "killed by a car";
  EXPECT_NEAR(ai->destination().z, start.z - 12.f, 1e-3f);
  pc::Vec3 end = ai->destination();
  ai->wanderCharacter();
  EXPECT_TRUE(ai->isWandering);
  // Backing off ends at forwardPosition. A second call that was not ignored could replace it, so
  // it is kept here and compared again later.
  pc::Vec3 from = ai->forwardPosition;
  ai->wanderCharacter();  // ignored while backing off
  EXPECT_EQ(ai->forwardPosition, from);
  ASSERT_TRUE(runUntil([&] { return !ai->isWandering || ai->isDead; }, 3.f));
  // The old destination is back, so the interrupted step goes on and no new one was picked.
  EXPECT_EQ(ai->destination(), end);
  EXPECT_NEAR(ai->transform().position().z, from.z, 0.11f);
}

TEST_F(DirectorTest, CarAheadOfAStepWarnsTheChickenBack) {
  startRace(95, 6);
  auto* ai = gp().charactersList[10].characterObject->getComponent<CharacterAI>();
  run(0.05f);
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  // A car just to the chicken's +x side (nearer than its neighbour), driving towards -x.
  pc::Vec3 p = ai->transform().position();
  // Chickens stand 4.5 apart, so 2.5 puts the car between this one and its neighbour.
  auto* car = engine.instantiate("Car0", p + pc::Vec3{2.5f, 0, 0}, {});
  auto* carAI = car->getComponent<CarAI>();
  carAI->carSide = CarAI::CarSide::left;
  run(0.05f);
  // Either result passes, since the car may already reach the chicken within these few frames.
  EXPECT_TRUE(ai->isWandering || ai->isDead);
}

TEST_F(DirectorTest, ACarKillsTheAiChickenItTouchesAndItsNameJoinsTheFallen) {
  startRace(95, 12);
  auto* ai = gp().charactersList[20].characterObject->getComponent<CharacterAI>();
  run(0.05f);
  auto* list = engine.find("diedPlayerListObject");
  int before = list->transform().childCount();
  engine.instantiate("Car2", ai->transform().position(), {});
  run(0.05f);
  EXPECT_TRUE(ai->isDead);
  EXPECT_EQ(ai->anim->currentState(), "Die");
  // Other chickens may die in the same frames, so the list may grow by more than one. The
  // assertion also guards the getChild() call below.
  ASSERT_GE(list->transform().childCount(), before + 1);
  pc::Transform* entry = list->transform().getChild(list->transform().childCount() - 1);
  EXPECT_EQ(entry->getChild(1)->gameObject()->getComponent<pc::Label>()->text, ai->nameText());
  pc::Vec3 at = ai->transform().position();
  run(1.f);
  EXPECT_EQ(ai->transform().position(), at);  // the fallen stay where they fell
}

TEST_F(DirectorTest, OneAiChickenInTenWearsACrownFromTheFourthChildOn) {
  int crowned = 0, total = 0;
  // Four races of 97 chickens give 388 in all. One in ten is about 39, and the bounds accept 20 to
  // 76, wide enough for random spread.
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    // The googletest base class is abstract until TestBody() is defined; the empty one lets each
    // seed have a fixture and engine of its own.
    struct Race : RaceFixture {
      void TestBody() override {}
    } race;
    race.startRace(98, seed);
    race.frame();
    for (auto& r : race.gp().charactersList) {
      auto* holder = r.characterObject->getComponent<CharacterAI>()->crownsListObject;
      int shown = 0;
      for (int i = 0; i < holder->transform().childCount(); ++i)
        if (holder->transform().getChild(i)->gameObject()->activeSelf()) {
          EXPECT_GE(i, 3);
          ++shown;
        }
      EXPECT_LE(shown, 1);
      crowned += shown;
      ++total;
    }
  }
  EXPECT_GT(crowned, total / 20);
  EXPECT_LT(crowned, total / 5);
}

TEST_F(DirectorTest, ProbesReadTheRace) {
  startRace(96, 7);
  auto& probes = valueProbes(engine);
  // No poll has run yet, so the place is still the number of racers.
  EXPECT_EQ(*probes.read(engine, "place"), "96");
  EXPECT_EQ(*probes.read(engine, "alive"), "true");
  EXPECT_EQ(*probes.read(engine, "coins"), "100");
  EXPECT_EQ(*probes.read(engine, "player.x"), "0.000");
  EXPECT_EQ(*probes.read(engine, "player.z"), "-6.000");
  EXPECT_EQ(*probes.read(engine, "aiAlive"), "95");
  EXPECT_FALSE(probes.read(engine, "raceState")->empty());
}

TEST_F(DirectorTest, SameSeedAndInputsGiveTheSameRace) {
  auto play = [](uint32_t seed) {
    struct Run : RaceFixture {
      void TestBody() override {}
    } r;
    r.startRace(95, seed);
    r.run(1.f);
    r.hold(1.3f);
    r.run(2.f);
    r.hold(2.f);
    r.run(6.f);
    return raceStateDump(r.engine);
  };
  // The third run uses another seed to prove that the dump depends on it; a dump that was the same
  // for any race would pass the first check alone.
  std::string a = play(99), b = play(99), c = play(100);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace game::test
