// The results screen lays out without overlaps on portrait and landscape screens.
#include <string>
#include <vector>

#include "engine/ui.h"
#include "race_fixture.h"
#include "engine/ui_layout.h"

namespace game::test {
namespace {

// Opens the results screen of a real race once per screen size and checks the computed boxes of
// its title, rows and buttons. The boxes come from laying out the canvas for the width and height
// in ScreenCase, so no window of that size is needed. Each case starts its own race through
// RaceFixture, then collects boxes by object name and compares them with the screen and with each
// other.
struct ScreenCase {
  const char* name;
  int width, height;
};

class ResultsLayoutTest : public RaceFixture, public ::testing::WithParamInterface<ScreenCase> {};

// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x =
// 100 and another starting at x = 100 pass.
bool overlap(const pc::UiBox& a, const pc::UiBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST_P(ResultsLayoutTest, RowsOwnRowAndButtonsNeitherOverlapNorLeaveTheScreen) {
  startRace(95, 5);
  // The chicken stands still: the idle death opens the screen, the player is last and so has
  // its own row under the five best.
  ASSERT_TRUE(runUntil([&] { return obj("gameOverUIObject") != nullptr; }, 20.f));
  gp().showAllPlayerStatsAtGameOver();
  ASSERT_TRUE(obj("playerPostionStats_gameOver"));

  pc::GameObject* canvasObj = obj("RaceCanvas");
  ASSERT_NE(canvasObj, nullptr);
  auto* canvas = canvasObj->getComponent<pc::Canvas>();
  pc::UiBox screen = pc::canvasBox(*canvasObj, *canvas, GetParam().width, GetParam().height);
  const std::vector<std::string> names = {"ResultsTitle",
                                          "ResultRow0",
                                          "ResultRow1",
                                          "ResultRow2",
                                          "ResultRow3",
                                          "ResultRow4",
                                          "playerPostionStats_gameOver",
                                          "homeButton",
                                          "continueButton"};
  std::vector<pc::UiBox> boxes(names.size());
  // Tells an element the walk never reached from one that was laid out; without it a missing name
  // would be judged by its default box.
  std::vector<bool> seen(names.size(), false);
  pc::walkCanvas(*canvasObj, screen, [&](pc::GameObject& g, const pc::UiBox& b) {
    for (size_t i = 0; i < names.size(); ++i)
      if (g.name() == names[i]) {
        boxes[i] = b;
        seen[i] = true;
      }
    return true;
  });
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(seen[i]) << names[i];
    EXPECT_GE(boxes[i].y0, screen.y0) << names[i];
    EXPECT_LE(boxes[i].y1, screen.y1) << names[i];
    EXPECT_GE(boxes[i].x0, screen.x0) << names[i];
    EXPECT_LE(boxes[i].x1, screen.x1) << names[i];
    // Comparing only with earlier boxes visits each pair once and never a box with itself: 9 names
    // give 36 pairs.
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(boxes[i], boxes[j])) << names[i] << " overlaps " << names[j];
  }
}

// The last argument names each case after its screen; GoogleTest needs these names to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Results, ResultsLayoutTest,
                         ::testing::Values(ScreenCase{"Landscape1280x720", 1280, 720},
                                           ScreenCase{"Portrait720x1280", 720, 1280},
                                           ScreenCase{"Portrait1080x1920", 1080, 1920}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace game::test
