// The menu's online screens: the play-with-friends panel, the friends lobby (the room number,
// mats on the 3D stage with each player's character), the online lobby (numbered name rows with
// rank badges and the master's countdown), the loading screen of `changeScene`, and the
// NetworkManager and MenuManager that run them.
#include "game/art/mesh_names.h"
#include "game/online/lobby_names_grid.h"
#include "game/online/lobby_probes.h"
#include "game/online/lobby_ui.h"
#include "game/online/menu_manager.h"
#include "game/online/network_manager.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_widgets.h"
#include "game/shell/game_manager.h"

namespace game::menu {

namespace {

// The online lobby's bot names.
const char* const kBotNames[] = {
    "Pecky",    "Clucky",   "Nugget",  "Feathers", "Drumstick", "Henny", "Rocky",    "Goldie",  "Sunny",   "Pepper",
    "Biscuit",  "Omelette", "Waffles", "Noodle",   "Popcorn",   "Coco",  "Maple",    "Ziggy",   "Blaze",   "Turbo",
    "Dash",     "Bolt",     "Rusty",   "Daisy",    "Tofu",      "Mochi", "Sprout",   "Crispy",  "Buttons", "Ginger",
    "Hopper",   "Speedy",   "Chirp",   "Puff",     "Kiwi",      "Mango", "Bean",     "Pickles", "Zoom",    "Bubbles",
    "Scramble", "Yolko",    "Pip",     "Beaky",    "Fluffy",    "Taco",  "Dumpling", "Ruffles", "Sparky",  "Comet"};

// The 3D stage of the friends lobby: mats by entry index, in front of the menu camera.
constexpr float kMatX[] = {0.9f, -0.9f, 2.5f, -2.5f};  // the camera looks down -z: +x is on the left
// Applied to x and z only; the mat keeps its height.
constexpr float kMatScale = 1.6f;
constexpr float kMatNameY = 0.32f;                      // high enough that no glyph dips into the ground
constexpr float kMatNameZ = 1.75f;                      // in front of the mat, towards the camera
// Used only to turn the mat names, not to place the camera, so it must be changed along with the
// camera's real position.
constexpr pc::Vec3 kMenuCameraPosition{0, 2.4f, 8.5f};  // where the menu's camera stands
constexpr float kLobbyCharacterScale = 1.1f;
constexpr float kLobbyCharacterYaw = 0.f;  // facing the camera
constexpr const char* kNameRowTemplate = "LobbyNameRow";

// Registration, object name and prefab all take the name from here, so they cannot drift apart;
// index 2 gives "LobbyCharacter2".
std::string characterTemplate(int i) { return "LobbyCharacter" + std::to_string(i); }

void registerLobbyTemplates(pc::Engine& e) {
  // The factory is stored and can run after the loop has ended, so it captures i by value.
  for (int i = 0; i < art::kPlayerCharacters; ++i)
    e.registerTemplate(characterTemplate(i), [i](pc::Engine& en) {
      auto* m = en.createObject(characterTemplate(i));
      m->addComponent<pc::MeshRenderer>()->mesh = art::playerChicken(i);
      m->addComponent<pc::Animator>()->defaultState = art::anim::kIdle;
      m->transform().setLocalScale({kLobbyCharacterScale, kLobbyCharacterScale, kLobbyCharacterScale});
      return m;
    });
  // A name row: 0 the number, 1 the name, 2 a spacer, 3 the badges for ranks 1..7.
  e.registerTemplate(kNameRowTemplate, [](pc::Engine& en) {
    auto* row = en.createObject(kNameRowTemplate);
    row->addComponent<pc::UiRect>()->sizeDelta = {250, 52};
    auto& t = row->transform();
    // The number fills 0 to 64 and is right-aligned, and the name starts at 150 - 74 = 76, so
    // one-digit and two-digit numbers end at the same distance from the name.
    auto* number = label(en, t, "RowNumber", "", 28, at(0, 0.5f), {32, 0}, {64, 48}, colors::accent());
    number->align = pc::TextAlign::Right;
    auto* name = label(en, t, "RowName", "", 28, at(0, 0.5f), {150, 0}, {148, 48});
    name->align = pc::TextAlign::Left;
    // It draws nothing, but it holds child index 2; without it the badges would move from 3 to 2.
    node(en, t, "RowSpacer", at(1, 0.5f), {-30, 0}, {4, 4});
    auto* badges = node(en, t, "RowBadges", at(1, 0.5f), {-24, 0}, {40, 40});
    for (int b = 0; b < MenuManager::kBadgeCount; ++b) {
      auto* badge = node(en, badges->transform(), "Badge" + std::to_string(b), at(0.5f, 0.5f), {0, 0}, {40, 40});
      // The first three badges have crowns of their own. From the fourth on they share crown 3 and
      // are told apart by a number on top: b = 3 shows "4" and b = 6 shows "7".
      image(badge, art::sprite::rankCrown(b < 3 ? b : 3));
      if (b >= 3)
        label(en, badge->transform(), "BadgeRank", std::to_string(b + 1), 20, at(0.5f, 0.5f), {0, -4}, {40, 24},
              colors::dark());
      badge->setActive(false);
    }
    // Both levels start off, so showing a badge means activating this holder as well as the one
    // badge.
    badges->setActive(false);
    return row;
  });
}

// The 3D mats and the spots where the players' characters stand.
void buildStage(pc::Engine& e, MenuManager& mgr) {
  auto* mats = e.createObject("LobbyMats");
  auto* spots = e.createObject("LobbyCharacterPositions");
  // The count of 4 must match kMatX. Mat i, spot i and name i share an x, so one entry index finds
  // all three, and entries 0 and 1 get the two middle places.
  for (int i = 0; i < 4; ++i) {
    auto* mat = e.createObject("Mat" + std::to_string(i), &mats->transform());
    mat->addComponent<pc::MeshRenderer>()->mesh = art::kLandingMarker;
    mat->transform().setPosition({kMatX[i], 0.01f, 0});
    mat->transform().setLocalScale({kMatScale, 1, kMatScale});
    mat->setActive(false);
    auto* spot = e.createObject("Spot" + std::to_string(i), &spots->transform());
    // Slightly higher than the mat's 0.01, so a character stands on the mat and not in it.
    spot->transform().setPosition({kMatX[i], 0.05f, 0});
    spot->transform().setLocalEulerAngles({0, kLobbyCharacterYaw, 0});
  }
  // Each mat's player's name, on the ground in front of it, turned to the menu camera.
  auto* names = e.createObject("LobbyMatNames");
  // The names hang under their own root, not under the mats, so hiding the mats does not hide
  // them.
  for (int i = 0; i < 4; ++i) {
    const pc::Vec3 at{kMatX[i], kMatNameY, kMatNameZ};
    auto* holder = e.createObject("MatName" + std::to_string(i), &names->transform());
    holder->transform().setPosition(at);
    // Every name gets its own angle, since the direction depends on its x. For mat 0 it is (0 -
    // 0.9, 2.4 - 0.32, 8.5 - 1.75) = (-0.9, 2.08, 6.75), so the name tilts up and turns towards
    // the middle.
    holder->transform().setRotation(pc::Quat::lookRotation(kMenuCameraPosition - at));
    auto* canvasObj = e.createObject("MatNameCanvas" + std::to_string(i), &holder->transform());
    canvasObj->addComponent<pc::Canvas>()->mode = pc::Canvas::Mode::World;
    canvasObj->addComponent<pc::UiRect>()->sizeDelta = {220, 56};
    auto* text = e.createObject("MatNameText" + std::to_string(i), &canvasObj->transform());
    text->addComponent<pc::UiRect>()->sizeDelta = {220, 56};
    auto* l = text->addComponent<pc::Label>();
    l->fontSize = 44;
    l->outline = true;
    // Only the text object is switched off; its holder and canvas stay active, so activating the
    // label's object is enough to show a name.
    text->setActive(false);
    // Pushed in loop order, so the index in matNameTexts is the mat's index.
    mgr.matNameTexts.push_back(l);
  }
  mgr.matsObject = mats;
  mgr.charactersMultiplayerObjectPosition = spots;
  mgr.multiplayerObjectsParent = e.createObject("LobbyCharacters");
  // Prefab i carries the mesh of playerChicken(i), so this order must stay the same as the
  // character numbering.
  for (int i = 0; i < art::kPlayerCharacters; ++i) mgr.multiplayerObjects.push_back(pc::Prefab{characterTemplate(i)});
}

// The main menu's own controls, which a lobby screen covers.
std::vector<pc::GameObject*> mainMenuControls(MenuRefs& m) {
  // Takes a snapshot of the direct children of "MainMenu". Controls added to that panel later are
  // not in it, so the main menu must be complete before a lobby screen is built. If the panel is
  // not found, the list is empty.
  std::vector<pc::GameObject*> out;
  if (pc::Transform* panel = m.canvas.find("MainMenu"))
    for (pc::Transform* c : panel->children()) out.push_back(c->gameObject());
  return out;
}

// Both ways into a room go through createOrJoinBetRoom: a null field asks for a new room, and the
// input field asks for the room whose number was typed.
void buildFriendsPanel(MenuRefs& m, MenuManager& mgr) {
  PopupFrame f;
  auto* ui = popup<LobbyUI>(m.e, m.canvas, "LobbyUI", "PLAY WITH FRIENDS", {820, 760}, &f);
  auto& t = f.content();
  label(m.e, t, "FriendsHint", "Start a new room, or type a friend's room number.", 34, at(0.5f, 1), {0, -160},
        {740, 90});
  mgr.newGameButton = button(
      m.e, t, "NewGameButton", "NEW GAME", at(0.5f, 1), {0, -290}, {460, 110}, colors::good(),
      [&mgr] { mgr.createOrJoinBetRoom(nullptr); }, art::sprite::kPlay);
  auto* fieldObj = node(m.e, t, "RoomNumberInput", at(0.5f, 1), {0, -440}, {460, 110});
  image(fieldObj, art::sprite::kButton, pc::Color::hex(0xf4f6fb));
  auto* field = fieldObj->addComponent<pc::InputField>();
  field->placeholder = "Room number";
  field->characterLimit = 4;
  // The callback passes the field itself, so the number is read after the press and not when the
  // panel is built.
  mgr.joinGameButton = button(
      m.e, t, "JoinGameButton", "JOIN GAME", at(0.5f, 1), {0, -570}, {460, 110}, colors::blue(),
      [&mgr, field] { mgr.createOrJoinBetRoom(field); }, art::sprite::kFriends);
  // Both buttons start unpressable; mgr keeps the pointers through which they can be enabled.
  mgr.newGameButton->interactable = false;
  mgr.joinGameButton->interactable = false;
  ui->backButton = button(
      m.e, t, "FriendsPanelBackButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [ui, &mgr] {
        // Leaving takes three steps: the pop-up handles its own closing, the multiplayer flag is
        // cleared so that a later race is not taken for an online one, and then the manager is
        // told. The flag step is skipped when there is no GameManager.
        ui->onHomeButton();
        if (GameManager* gm = GameManager::instance) gm->isMultiplayerGame = false;
        mgr.onFriendsPanelBackButton();
      },
      art::sprite::kClose);
  // The manager and the main menu share this one root, so either can show or hide the same panel.
  mgr.joinFriendsGameUIObject = f.root;
  m.mainMenu.lobbyUIObject = f.root;
}

// A lobby screen: a full-screen root that covers the main menu's controls, with a top bar.
pc::GameObject* lobbyScreen(MenuRefs& m, pc::Transform& parent, const std::string& name, const std::string& title,
                            pc::Color backdrop, pc::Transform** barOut = nullptr) {
  // A backdrop with zero alpha adds no image at all, which leaves the 3D stage visible behind the
  // screen. The root starts hidden, and LobbyScreen receives the list of controls it covers.
  auto* root = node(m.e, parent, name, fill(), {0, 0}, {0, 0});
  if (backdrop.a > 0) image(root, "", backdrop);
  root->addComponent<LobbyScreen>()->covered = mainMenuControls(m);
  // The bar is 220 high and its centre is 110 below the top edge, so it lies flush with the top of
  // the screen.
  auto* bar = node(m.e, root->transform(), name + "TopBar", {{0, 1}, {1, 1}}, {0, -110}, {0, 220});
  image(bar, "", colors::panel());
  if (!title.empty())
    label(m.e, bar->transform(), name + "Title", title, 60, at(0.5f, 0.5f), {0, 0}, {1000, 90}, colors::accent());
  if (barOut) *barOut = &bar->transform();
  root->setActive(false);
  return root;
}

void buildFriendsLobby(MenuRefs& m, MenuManager& mgr, pc::Transform& screens) {
  // The room number sits in the top bar, clear of the characters on the stage.
  pc::Transform* bar = nullptr;
  // The empty title leaves the bar free for the room number labels, and the transparent colour
  // keeps the mats and characters in view.
  auto* root = lobbyScreen(m, screens, "FriendsLobby", "", pc::Color::hex(0, 0.f), &bar);
  auto& t = root->transform();
  label(m.e, *bar, "RoomNumberCaption", "ROOM", 34, at(0.5f, 0.5f), {0, 72}, {600, 48}, colors::accent());
  // The three texts stack without touching: the caption spans 96 to 48, the number 53 to -57 in
  // its taller box, and the hint -62 to -98, all inside the bar's 110 either way.
  mgr.privateRoomNameText = label(m.e, *bar, "PrivateRoomNameText", "", 96, at(0.5f, 0.5f), {0, -2}, {600, 110});
  label(m.e, *bar, "RoomNumberHint", "your friend types this number", 26, at(0.5f, 0.5f), {0, -80}, {600, 36},
        colors::accent());
  auto* bottom = node(m.e, t, "FriendsLobbyBottomBar", {{0, 0}, {1, 0}}, {0, 120}, {0, 240});
  image(bottom, "", colors::panel());
  // The two buttons are 300 wide with centres at 170 and -170, which leaves a gap of 40 between
  // them.
  mgr.startGameButton = button(
      m.e, bottom->transform(), "StartGameButton", "START", at(0.5f, 0.5f), {170, 0}, {300, 120}, colors::good(),
      [&mgr] { mgr.OnStartGameButton(); }, art::sprite::kPlay);
  mgr.startGameButton->interactable = false;
  // buildOnlineScreens later copies this pointer to the NetworkManager, so this lobby has to be
  // built before that.
  mgr.backButton = button(m.e, bottom->transform(), "LobbyBackButton", "BACK", at(0.5f, 0.5f), {-170, 0}, {300, 120},
                          colors::grey(), [&mgr] { mgr.onBackButtonPlayWithFriends(); });
  mgr.lobbyUIObject = root;
}

void buildOnlineLobby(MenuRefs& m, MenuManager& mgr, pc::Transform& screens) {
  auto* root = lobbyScreen(m, screens, "OnlineLobby", "ONLINE RACE", pc::Color::hex(0x2d6a4f));
  auto& t = root->transform();
  auto* timerObj = node(m.e, t, "CountDownTimer", at(0.5f, 1), {0, -270}, {700, 90});
  label(m.e, timerObj->transform(), "CountDownTimerCaption", "RACE STARTS IN", 32, at(0.5f, 0.5f), {-90, 0}, {360, 60});
  mgr.countDownTimerText = label(m.e, timerObj->transform(), "CountDownTimerText", "30", 64, at(0.5f, 0.5f), {170, 0},
                                 {160, 90}, colors::accent());
  // The master's countdown shows the label; it hides with back.
  mgr.countDownTimerText->gameObject()->setActive(false);
  auto* names = node(m.e, t, "NamesPanel", fill(), {0, 0}, {0, 0});
  names->addComponent<LobbyNamesGrid>();
  mgr.namesPanelObject = names;
  auto* bottom = node(m.e, t, "OnlineLobbyBottomBar", {{0, 0}, {1, 0}}, {0, 100}, {0, 200});
  image(bottom, "", colors::panel());
  // This button is not stored in the manager: mgr.backButton is the friends lobby's, and this one
  // calls a different handler.
  button(m.e, bottom->transform(), "OnlineLobbyBackButton", "BACK", at(0.5f, 0.5f), {0, 0}, {300, 110}, colors::grey(),
         [&mgr] { mgr.onBackButton(); });
  mgr.startGameOnlineModeButton =
      button(m.e, bottom->transform(), "StartGameOnlineModeButton", "START", at(0.5f, 0.5f), {340, 0}, {260, 110},
             colors::good(), [&mgr] { mgr.OnStartGameOnlineModeButton(); });
  mgr.startGameOnlineModeButton->gameObject()->setActive(false);  // the countdown starts the match
  mgr.lobbyUIOnlineModeObject = root;
  // Must be the name that registerLobbyTemplates registered, since the prefab finds the row by it.
  mgr.lobbyNameUIObject = pc::Prefab{kNameRowTemplate};
  for (const char* n : kBotNames) mgr.playerNames.emplace_back(n);
}

// The loading screen every client runs after `changeScene`.
void buildLoading(MenuRefs& m, NetworkManager& nm) {
  // The panel hangs directly under the canvas and not under LobbyScreens, so it can stay visible
  // while the lobbies are hidden.
  auto* panel = node(m.e, m.canvas, "OnlineLoadingPanel", fill(), {0, 0}, {0, 0});
  image(panel, "", pc::Color::hex(0x2d6a4f));
  auto& t = panel->transform();
  nm.blackBG = node(m.e, t, "BlackBG", fill(), {0, 0}, {0, 0});
  image(nm.blackBG, "", pc::Color::hex(0x101014, 0.92f));
  label(m.e, t, "OnlineLoadingTitle", "GET READY!", 64, at(0.5f, 0.5f), {0, 200}, {1000, 100}, colors::accent());
  // This count label belongs to the NetworkManager and is separate from the one the MainMenu holds
  // for its own loading panel.
  nm.playersJoinText =
      label(m.e, t, "OnlinePlayersJoinText", "Chickens found: 0", 72, at(0.5f, 0.5f), {0, 40}, {1000, 110});
  panel->setActive(false);
  nm.loadingUIObject = panel;
}

}  // namespace

// Runs after the main menu's buttons and character object exist, because it copies their pointers.
// Templates come first, then both managers, then the screens, since every builder stores its
// objects in a manager.
void buildOnlineScreens(MenuRefs& m) {
  registerLobbyTemplates(m.e);
  registerLobbyProbes(m.e);

  auto* mgrObj = m.e.createObject("MenuManager");
  auto* mgr = mgrObj->addComponent<MenuManager>();
  auto* nmObj = m.e.createObject("NetworkManager");
  auto* nm = nmObj->addComponent<NetworkManager>();

  MainMenu& mm = m.mainMenu;
  mgr->offlineButton = mm.offlineButton;
  mgr->playButton = mm.friendsPlayButton;
  // The same button fills both fields, so a change made through one is seen through the other.
  mgr->onlineModeButton = mm.onlinePlayButton;
  mgr->onlineGameButton = mm.onlinePlayButton;
  mgr->charactersObject = mm.charactersObject;
  // The online button belongs to the main menu, so the action is added to it here; the pointer is
  // used at once and must not be null.
  mm.onlinePlayButton->addListener([mgr] { mgr->joinRandomRoom(); });

  buildStage(m.e, *mgr);
  buildFriendsPanel(m, *mgr);
  // A common parent for both lobbies, so the NetworkManager can switch them off with a single
  // object.
  auto* screens = node(m.e, m.canvas, "LobbyScreens", fill(), {0, 0}, {0, 0});
  buildFriendsLobby(m, *mgr, screens->transform());
  buildOnlineLobby(m, *mgr, screens->transform());
  nm->lobbyPanelLoadingObject = screens;
  // Valid only after buildFriendsLobby has set the manager's back button; copied earlier it would
  // not be this button.
  nm->backButton = mgr->backButton;
  buildLoading(m, *nm);
}

}  // namespace game::menu
