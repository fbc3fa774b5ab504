// The leaderboard choice, the two leaderboard lists, their row template, and the backend's
// two singletons that fill them.
#include "game/art/mesh_names.h"
#include "game/progression/list_pager.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_widgets.h"
#include "game/services/game_sparks_manager.h"
#include "game/services/leader_board.h"

namespace game::menu {

namespace {
// Builds the leaderboard choice and two paged lists, and registers the template for their rows. No
// row is created here: the LeaderBoard component receives the template's name and the two list
// transforms as parents for the rows. The pop-ups' choice and back buttons call MainMenu handlers,
// while the paging buttons call the pager of their own list. The pop-up roots are stored in the
// MainMenu, and the lists must be built before LeaderBoard can be given their transforms.
constexpr const char* kRowTemplate = "LeaderboardRow";
constexpr float kRowHeight = 100;

// Children: 0 row number, 1 name, 2 score, 3 crown holder (crowns 0..6), 4 the part
// multiplayer rows hide.
pc::GameObject* leaderboardRow(pc::Engine& e) {
  // The row is created without a parent. Its anchors span the parent's top edge, so its width
  // follows whatever list it is put under, less 40.
  auto* row = e.createObject(kRowTemplate);
  auto* r = row->addComponent<pc::UiRect>();
  r->anchorMin = {0, 1};
  r->anchorMax = {1, 1};
  r->sizeDelta = {-40, kRowHeight - 10};
  image(row, art::sprite::kPanel, pc::Color::hex(0x3d405b));
  auto& t = row->transform();
  label(e, t, "Number", "", 36, at(0, 0.5f), {60, 0}, {100, 80});
  auto* name = label(e, t, "Name", "", 36, at(0, 0.5f), {400, 0}, {460, 80});
  name->align = pc::TextAlign::Left;
  label(e, t, "Score", "", 36, at(1, 0.5f), {-140, 0}, {220, 80}, colors::accent());
  auto* holder = node(e, t, "CrownHolder", at(0, 0.5f), {140, 0}, {70, 70});
  // The seven crowns lie on top of each other, each filling the holder, so only one should be
  // active at a time. A crown shows only when both it and the holder are switched on.
  for (int i = 0; i < 7; ++i) {
    auto* c = node(e, holder->transform(), "Crown" + std::to_string(i), fill(), {0, 0}, {0, 0});
    image(c, art::sprite::rankCrown(i));
    c->setActive(false);
  }
  holder->setActive(false);
  image(node(e, t, "Distance", at(1, 0.5f), {-280, 0}, {50, 50}), art::sprite::kRoad);
  return row;
}

// Builds one list pop-up and gives back two things: the transform that rows go under, and through
// rootOut the pop-up's root. The name prefixes the rows node, paging controls and back button,
// which keeps the two lists' objects apart.
pc::Transform* listPanel(MenuRefs& m, const char* name, const char* title, pc::GameObject*& rootOut) {
  PopupFrame f =
      popupFrame(m.e, m.canvas, name, title, {960, 1040}, "LeaderboardAnimation", "LeaderboardAnimationBack");
  auto& t = f.content();
  // With the pop-up's 1040 as the parent's height, 1040 - 320 = 720 is left, enough for 7 rows of
  // 100 with 20 to spare.
  auto* list = node(m.e, t, std::string(name) + "Rows", {{0, 0}, {1, 1}}, {0, -20}, {0, -320});
  auto* pager = list->addComponent<ListPager>();
  pager->container = &list->transform();
  pager->rowsPerPage = 7;
  pager->rowHeight = kRowHeight;
  pager->top = kRowHeight / 2;
  pager->previousButton = button(m.e, t, std::string(name) + "PreviousButton", "<", at(0.5f, 0), {-220, 80}, {120, 100},
                                 colors::accent(), [pager] { pager->onPrevious(); });
  pager->nextButton = button(m.e, t, std::string(name) + "NextButton", ">", at(0.5f, 0), {220, 80}, {120, 100},
                             colors::accent(), [pager] { pager->onNext(); });
  pager->pageText = label(m.e, t, std::string(name) + "PageText", "1 / 1", 40, at(0.5f, 0), {0, 80}, {240, 80});
  // The callback outlives this call, so it captures a pointer to the MainMenu itself and not the
  // MenuRefs reference.
  MainMenu* mm = &m.mainMenu;
  button(
      m.e, t, std::string(name) + "BackButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [mm] { mm->onLeaderboardBackButton(); }, art::sprite::kClose);
  rootOut = f.root;
  return &list->transform();
}
}  // namespace

void buildLeaderboards(MenuRefs& m) {
  // The check keeps the template from being registered twice when the menu is built again on the
  // same engine.
  if (!m.e.hasTemplate(kRowTemplate)) m.e.registerTemplate(kRowTemplate, leaderboardRow);
  MainMenu* mm = &m.mainMenu;

  PopupFrame option = popupFrame(m.e, m.canvas, "LeaderboardOption", "LEADERBOARDS", {760, 640}, "LeaderboardAnimation",
                                 "LeaderboardAnimationBack");
  button(
      m.e, option.content(), "LeaderboardEndlessButton", "ENDLESS", at(0.5f, 0.5f), {0, 60}, {460, 120}, colors::good(),
      [mm] { mm->onLeaderboardEndlessButton(); }, art::sprite::kRoad);
  button(
      m.e, option.content(), "LeaderboardMultiplayerButton", "MULTIPLAYER", at(0.5f, 0.5f), {0, -100}, {460, 120},
      colors::blue(), [mm] { mm->onLeaderboardMultiplayerButton(); }, art::sprite::kFriends);
  button(
      m.e, option.content(), "LeaderboardOptionBackButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [mm] { mm->onLeaderboardOptionBackButton(); }, art::sprite::kClose);
  m.mainMenu.leaderboardOptionUIObject = option.root;

  // The last argument is a reference to the MainMenu's own pointer, so listPanel stores the root
  // there directly.
  pc::Transform* single = listPanel(m, "LeaderboardEndless", "TOP RUNNERS", m.mainMenu.leaderboardUIObject);
  pc::Transform* multi =
      listPanel(m, "LeaderboardMultiplayer", "TOP WINNERS", m.mainMenu.leaderboardMultiplayerUIObject);

  m.e.createObject("GameSparksManager")->addComponent<GameSparksManager>();
  auto* lb = m.e.createObject("LeaderBoard")->addComponent<LeaderBoard>();
  // The prefab refers to the template by name, so this must be the name registered above.
  lb->playerNameObject = pc::Prefab{kRowTemplate};
  lb->playerScoreParentTransform = single;
  lb->playerScoreMultiplayerParent = multi;
}

}  // namespace game::menu
