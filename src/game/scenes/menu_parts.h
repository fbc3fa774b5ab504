#pragma once
// The pieces of the menu scene's builder, each in its own file; all hang under the menu canvas
// and wire themselves to the MainMenu.
#include "engine/engine.h"
#include "game/shell/main_menu.h"

namespace game::menu {

struct MenuRefs {
  pc::Engine& e;
  pc::Transform& canvas;  // the menu canvas's transform
  MainMenu& mainMenu;
};

void buildStore(MenuRefs& m);
void buildAchievementPopups(MenuRefs& m);
void buildSmallPopups(MenuRefs& m);
void buildLeaderboards(MenuRefs& m);
void buildLoadingPanel(MenuRefs& m);
// The play-with-friends panel, the two lobbies, the online loading screen, MenuManager and
// NetworkManager (menu_lobby.cpp).
void buildOnlineScreens(MenuRefs& m);

}  // namespace game::menu
