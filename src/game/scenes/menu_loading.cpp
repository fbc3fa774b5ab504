// The loading panel of the "Chickens found: " count, with a joke to read while it runs.
#include "game/art/mesh_names.h"
#include "game/progression/jokes.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_tuning.h"
#include "game/scenes/menu_widgets.h"

namespace game::menu {

// Builds a full-screen panel with a rival count and a joke box, gives the Jokes component its list
// and its question and answer labels, and hands the count label and the panel to the MainMenu,
// which needs both to update and show it.
void buildLoadingPanel(MenuRefs& m) {
  auto* panel = node(m.e, m.canvas, "LoadingPanel", fill(), {0, 0}, {0, 0});
  image(panel, "", pc::Color::hex(0x2d6a4f));
  auto& t = panel->transform();
  label(m.e, t, "LoadingTitle", "LOOKING FOR RIVALS...", 56, at(0.5f, 0.5f), {0, 300}, {1000, 90}, colors::accent());
  m.mainMenu.playersJoinText =
      label(m.e, t, "PlayersJoinText", "Chickens found: 0", 72, at(0.5f, 0.5f), {0, 170}, {1000, 110});

  auto* jokeObj = node(m.e, t, "Jokes", at(0.5f, 0.5f), {0, -150}, {960, 340});
  image(jokeObj, art::sprite::kPanel, colors::panel());
  auto* jokes = jokeObj->addComponent<Jokes>();
  jokes->jokesList = jokeList();
  jokes->questionsText = label(m.e, jokeObj->transform(), "QuestionsText", "", 40, at(0.5f, 0.5f), {0, 60}, {900, 120});
  jokes->answersText =
      label(m.e, jokeObj->transform(), "AnswersText", "", 40, at(0.5f, 0.5f), {0, -80}, {900, 120}, colors::accent());

  // The panel covers the whole canvas, so it has to start hidden or it would hide the menu.
  panel->setActive(false);
  m.mainMenu.loadingPanelObject = panel;
}

}  // namespace game::menu
