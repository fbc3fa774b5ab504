// The achievements pop-up with its rows, the collection pop-up and the badges pop-up.
#include "game/art/mesh_names.h"
#include "game/progression/achievement_show_ui.h"
#include "game/progression/achievement_ui.h"
#include "game/progression/badges_ui.h"
#include "game/progression/list_pager.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_tuning.h"
#include "game/scenes/menu_widgets.h"

namespace game::menu {

namespace {
// Builds the three pop-ups under the menu canvas and wires them up. The achievement pop-up's
// component gets its list first, then one row is built per entry, and a pager component on the
// list node gets the paging buttons. Button callbacks capture the component pointers rather than
// the local frames, which are gone once the builder returns. The achievement and badges roots are
// handed to the MainMenu, while the collection pop-up's root goes to the AchievementUI.
constexpr int kRowsPerPage = 6;
constexpr float kRowHeight = 120;

// Children, in this order: 0 title, 1 reward label, 2 collect button, 3 collected mark, 4 progress.
void achievementRow(pc::Engine& e, pc::Transform& parent, AchievementUI* ui, int i,
                    const AchievementUI::achievementSlots& r) {
  // Each node made on the row takes the next child index, so a new one belongs after the last. The
  // row stretches to the list's width less 40 and is 110 high, which leaves a gap of 10 in a 120
  // slot.
  auto* row = node(e, parent, "AchievementRow" + std::to_string(i), {{0, 1}, {1, 1}}, {0, 0}, {-40, kRowHeight - 10});
  image(row, art::sprite::kPanel, pc::Color::hex(0x3d405b));
  auto& t = row->transform();
  // Centred 300 from the left edge and 560 wide, the text runs from 20 to 580; left alignment
  // makes title and reward start at the same x.
  auto* title = label(e, t, "Title", r.achievementText, 32, at(0, 0.5f), {300, 22}, {560, 44});
  title->align = pc::TextAlign::Left;
  auto* reward = label(e, t, "Reward", "", 28, at(0, 0.5f), {300, -24}, {560, 40}, colors::accent());
  reward->align = pc::TextAlign::Left;
  // The index is captured by value, so each button keeps reporting its own row, which is also the
  // entry's place in achievementList.
  button(e, t, "CollectButton" + std::to_string(i), "COLLECT", at(1, 0.5f), {-120, 0}, {210, 80}, colors::good(),
         [ui, i] { ui->rewardAchievement(i); });
  // The mark sits on the same spot as the collect button, so it starts hidden and the two should
  // not be shown together.
  image(node(e, t, "CollectedMark", at(1, 0.5f), {-120, 0}, {80, 80}), art::sprite::kCheck)
      ->gameObject()
      ->setActive(false);
  label(e, t, "Progress", "", 26, at(1, 0.5f), {-330, 0}, {200, 80}, pc::Color::hex(0xcdeeff));
}

// Panels 1 to 3 carry their label at child 2.
pc::GameObject* rewardPanel(pc::Engine& e, pc::Transform& content, const char* name, const char* icon,
                            const char* text) {
  // All the reward panels share the same centre, so they would overlap if more than one were
  // active; each one starts hidden.
  auto* p = node(e, content, name, at(0.5f, 0.5f), {0, 0}, {700, 320});
  auto& t = p->transform();
  image(node(e, t, "Icon", at(0.5f, 0.5f), {0, 70}, {140, 140}), icon);
  label(e, t, "Caption", "YOU GOT", 36, at(0.5f, 0.5f), {0, -40}, {600, 50});
  label(e, t, "Amount", text, 52, at(0.5f, 0.5f), {0, -110}, {660, 70}, colors::accent());
  p->setActive(false);
  return p;
}
}  // namespace

void buildAchievementPopups(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<AchievementUI>(m.e, m.canvas, "AchievementUI", "ACHIEVEMENTS", {1000, 1040}, &f);
  auto& t = f.content();
  auto* coinRow = node(m.e, t, "CoinsRow", at(0, 1), {170, -70}, {260, 80});
  image(node(m.e, coinRow->transform(), "CoinIcon", at(0, 0.5f), {35, 0}, {60, 60}), art::sprite::kCoin);
  ui->coinsText = label(m.e, coinRow->transform(), "CoinsText", "0", 44, at(0.5f, 0.5f), {30, 0}, {190, 70});

  // The list is 320 shorter than its parent. Taking the pop-up's height of 1040, that leaves 720,
  // which is exactly 6 rows of 120.
  auto* list = node(m.e, t, "AchievementParent", {{0, 0}, {1, 1}}, {0, -20}, {0, -320});
  ui->achievementParentObject = list;
  // The list has to be filled before the loop, which takes both the number of rows and their
  // titles from it.
  ui->achievementList = achievementRows();
  for (int i = 0; i < static_cast<int>(ui->achievementList.size()); ++i)
    achievementRow(m.e, list->transform(), ui, i, ui->achievementList[static_cast<size_t>(i)]);
  auto* pager = list->addComponent<ListPager>();
  pager->container = &list->transform();
  pager->rowsPerPage = kRowsPerPage;
  pager->rowHeight = kRowHeight;
  // Half a row, 60 here, is the distance from the top edge to the centre of a first row that
  // touches it.
  pager->top = kRowHeight / 2;
  pager->previousButton = button(m.e, t, "AchievementPreviousButton", "<", at(0.5f, 0), {-220, 80}, {120, 100},
                                 colors::accent(), [pager] { pager->onPrevious(); });
  pager->nextButton = button(m.e, t, "AchievementNextButton", ">", at(0.5f, 0), {220, 80}, {120, 100}, colors::accent(),
                             [pager] { pager->onNext(); });
  pager->pageText = label(m.e, t, "AchievementPageText", "1 / 1", 40, at(0.5f, 0), {0, 80}, {240, 80});
  ui->backButton = button(
      m.e, t, "AchievementBackButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [ui] { ui->onBackButton(); }, art::sprite::kClose);
  m.mainMenu.achievementUIObject = f.root;

  // The collection pop-up: its panel holds the reward panels at children 1 to 4.
  PopupFrame s;
  auto* show = popup<AchievementShowUI>(m.e, m.canvas, "AchievementShowUI", "ACHIEVEMENT COLLECTED!", {860, 640}, &s);
  // The position among the children matters here: the four panels are made straight after the
  // frame and before the OK button, so nothing may be inserted ahead of or between them.
  rewardPanel(m.e, s.content(), "CoinsReward", art::sprite::kCoin, "");
  rewardPanel(m.e, s.content(), "SpeedReward", art::sprite::kSpeed, "");
  rewardPanel(m.e, s.content(), "ShieldReward", art::sprite::kShield, "");
  // This panel has a fixed text; the other three start with a blank amount.
  rewardPanel(m.e, s.content(), "BothReward", art::sprite::kStar, "2 SHIELD + 2 SPEED POWERUPS");
  show->backButton = button(m.e, s.content(), "AchievementShowOkButton", "OK", at(0.5f, 0), {0, 80}, {300, 110},
                            colors::accent(), [show] { show->onBackButton(); });
  ui->achievementShowObject = s.root;

  PopupFrame b;
  auto* badges = popup<BadgesUI>(m.e, m.canvas, "BadgesUI", "BADGES", {900, 1000}, &b);
  label(m.e, b.content(), "Explanation", "Climb the leaderboard to wear a crown in every race", 32, at(0.5f, 1),
        {0, -150}, {800, 60});
  const char* ranks[] = {"RANK 1", "RANK 2", "RANK 3", "TOP 10", "TOP 25", "TOP 100", "TOP 1000"};
  // The loop count has to match the length of ranks, and i also picks the crown, so the texts must
  // stay in crown order.
  for (int i = 0; i < 7; ++i) {
    // Rows go down in steps of 95 from the top edge: the first is at -250 and the seventh at -250
    // - 6 * 95 = -820.
    float y = -250.f - i * 95.f;
    image(node(m.e, b.content(), "Crown" + std::to_string(i), at(0.5f, 1), {-150, y}, {80, 80}),
          art::sprite::rankCrown(i));
    auto* l = label(m.e, b.content(), "CrownText" + std::to_string(i), ranks[i], 40, at(0.5f, 1), {80, y}, {340, 70});
    l->align = pc::TextAlign::Left;
  }
  badges->backButton = button(
      m.e, b.content(), "BadgesBackButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [badges] { badges->onBackButton(); }, art::sprite::kClose);
  m.mainMenu.badgesUIObject = b.root;
}

}  // namespace game::menu
