// The menu scene (scene 0): the game-wide objects, the menu camera and character models, and
// the menu canvas with the main menu, its character row and every pop-up.
#include "engine/components.h"
#include "game/art/mesh_names.h"
#include "game/progression/back_key.h"
#include "game/progression/selection_menu.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/menu_tuning.h"
#include "game/scenes/menu_widgets.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/services/ad_manager.h"
#include "game/services/leader_board.h"
#include "game/shell/object_lookup.h"
#include "game/shell/value_probes.h"

namespace game {

namespace {
using namespace menu;

// One length serves both the opening and the leaving state, so the panel takes as long to come in
// as to go out.
constexpr float kMenuStateSeconds = 0.6f;
constexpr float kModelScale = 1.1f;
constexpr float kModelYaw = 30.f;  // three-quarter view towards the camera

// The 3D stage: a camera looking at the spot where the chosen character stands.
pc::GameObject* buildCharacterStage(pc::Engine& e, std::vector<pc::GameObject*>& models) {
  auto* cam = e.createObject("Main Camera");
  cam->setTag("MainCamera");
  auto* c = cam->addComponent<pc::Camera>();
  c->fieldOfView = 40;
  c->background = pc::Color::hex(0x8fd3ff);
  cam->transform().setPosition({0, 2.4f, 8.5f});
  // Set after the position, because the turn is worked out from where the camera stands. The
  // target is slightly above the ground, so the view tilts down from a height of 2.4 to 0.35 over
  // 8.5 units.
  cam->transform().lookAt(pc::Vec3{0, 0.35f, 0});

  // Four ground strips laid end to end along z, starting at 10, just behind the camera at 8.5, and
  // stepping one belt depth further away per strip: 10, 10 - depth, 10 - 2 * depth, 10 - 3 *
  // depth.
  for (int i = 0; i < 4; ++i) {
    auto* ground = e.createObject("MenuGround" + std::to_string(i));
    ground->addComponent<pc::MeshRenderer>()->mesh = art::greenBelt(i);
    ground->transform().setPosition({0, 0, 10.f - art::kGreenBeltDepth * static_cast<float>(i)});
  }

  auto* root = e.createObject("Characters");
  const auto& specs = characters();
  // The index ties things together: model i is the mesh for entry i of characters(), and
  // buildCharacterRow fills its name, speed and price lists in the same order. Adding a character
  // therefore also needs a mesh for the new index.
  for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
    auto* m = e.createObject("Character" + std::to_string(i), &root->transform());
    m->addComponent<pc::MeshRenderer>()->mesh = art::playerChicken(i);
    m->addComponent<pc::Animator>()->defaultState = art::anim::kIdle;
    m->transform().setLocalScale({kModelScale, kModelScale, kModelScale});
    m->transform().setLocalEulerAngles({0, kModelYaw, 0});  // three-quarter view towards the camera
    // The models all stand on the same spot, so they start hidden; showing several at once would
    // draw them through one another.
    m->setActive(false);
    models.push_back(m);
  }
  root->setActive(false);  // the menu shows it a second after opening
  return root;
}

// Builds the character picker inside the main menu's panel, so it is posed and hidden together
// with that panel. It reads mm.coinsText and mm.offlineButton, which must already be set:
// offlineButton is dereferenced at the end. The models are taken by value so the caller can hand
// the list over with a move.
void buildCharacterRow(pc::Engine& e, pc::Transform& panel, MainMenu& mm, std::vector<pc::GameObject*> models) {
  // Stretched over the whole panel with no inset, so the anchors used below, such as at(0.5f, 0)
  // for the bottom centre, mean the same places as they do for the main menu's own widgets.
  auto* selObj = node(e, panel, "CharacterSelection", fill(), {0, 0}, {0, 0});
  auto* sel = selObj->addComponent<SelectionMenu>();
  auto& t = selObj->transform();
  sel->charactersObject = std::move(models);
  // Three parallel lists filled in one pass, so that index i gives the name, speed and price of
  // the model at charactersObject[i]. Reordering one of them alone would show the wrong price
  // under a model.
  for (const CharacterSpec& c : characters()) {
    sel->charactersName.push_back(c.name);
    sel->charactersSpeed.push_back(c.speed);
    sel->charactersPrice.push_back(c.price);
  }
  sel->characterNameText = label(e, t, "CharacterNameText", "", 56, at(0.5f, 0), {0, 350}, {700, 70}, colors::dark());
  sel->characterSpeedText = label(e, t, "CharacterSpeedText", "", 36, at(0.5f, 0), {0, 300}, {700, 50}, colors::dark());
  sel->leftButton = button(e, t, "LeftArrowButton", "<", at(0.5f, 0.5f), {-300, 0}, {130, 130}, colors::accent(),
                           [sel] { sel->onLeftButton(); });
  sel->rightButton = button(e, t, "RightArrowButton", ">", at(0.5f, 0.5f), {300, 0}, {130, 130}, colors::accent(),
                            [sel] { sel->onRightButton(); });
  auto* lock = node(e, t, "LockImage", at(0.5f, 0.5f), {0, 40}, {160, 160});
  sel->lockImage = image(lock, art::sprite::kLock);
  lock->setActive(false);

  // The balance label is shared with the top bar instead of being built twice, so both behaviours
  // point at the same text.
  sel->coinsText = mm.coinsText;
  // The unlock button takes the play button's place while a locked character shows.
  auto* unlock = button(e, t, "UnlockButton", "UNLOCK", at(0.5f, 0), {0, 190}, {420, 150}, colors::good(),
                        [sel] { sel->onUnlockButton(); });
  sel->coinsDeductText = label(e, unlock->gameObject()->transform(), "CoinsDeductText", "", 34, at(0.5f, 0), {30, 22},
                               {300, 40}, colors::dark());
  image(node(e, unlock->gameObject()->transform(), "CoinIcon", at(0.5f, 0), {-90, 22}, {40, 40}), art::sprite::kCoin);
  sel->unlockButtonObject = unlock->gameObject();
  // The unlock button has the same anchor, offset and size as the play button, {0, 190} and {420,
  // 150}. Exactly one of the two should be visible at a time, and the scene starts with play
  // showing.
  sel->unlockButtonObject->setActive(false);
  sel->playButtonObject = mm.offlineButton->gameObject();
}

// "menuPopups": the shown pop-ups and panels over the main menu, in drawing order, or "none".
// Worked out only when a script reads it.
void registerMenuProbes(pc::Engine& engine) {
  // The probe receives the engine when it is read and looks the canvas up afresh, so it keeps no
  // pointer to a canvas that may since have been destroyed. With no menu canvas the list stays
  // empty and the answer is "none".
  valueProbes(engine).add("menuPopups", [](pc::Engine& e) {
    std::string out;
    if (pc::GameObject* canvas = findObject(e, "MenuCanvas", true))
      for (pc::Transform* c : canvas->transform().children()) {
        pc::GameObject* g = c->gameObject();
        // Tests the object's own flag, as that is what opening and closing a direct child of the
        // canvas switches. The main menu lies under the pop-ups and is not one itself.
        if (!g->activeSelf() || g->name() == "MainMenu") continue;
        if (g->name() == "LobbyScreens") {  // a holder: the lobby screen shown in it counts
          for (pc::Transform* s : c->children())
            if (s->gameObject()->activeSelf()) out += (out.empty() ? "" : ",") + s->gameObject()->name();
          continue;
        }
        // Names are joined with commas and no spaces: with the store and its failure notice both
        // up, the result is "StoreUI,AdLoadingFailed".
        out += (out.empty() ? "" : ",") + g->name();
      }
    return out.empty() ? std::string("none") : out;
  });
}

}  // namespace

// Assembles the scene from the back to the front: stage, canvas, main menu panel, character row,
// then the pop-ups. The order matters in two ways: later children of the canvas are drawn over
// earlier ones, and several steps use pointers that earlier steps stored in MainMenu.
void buildMenuScene(pc::Engine& engine) {
  registerMenuProbes(engine);
  buildGameWideObjects(engine);
  buildGameWideServices(engine);

  std::vector<pc::GameObject*> models;
  pc::GameObject* charactersRoot = buildCharacterStage(engine, models);

  auto* canvasObj = engine.createObject("MenuCanvas");
  canvasObj->addComponent<pc::Canvas>();
  auto* canvasRect = canvasObj->addComponent<pc::UiRect>();
  // Anchors at opposite corners with a zero size delta make the rect exactly as large as the area
  // it sits in, at whatever resolution.
  canvasRect->anchorMin = {0, 0};
  canvasRect->anchorMax = {1, 1};
  canvasRect->sizeDelta = {0, 0};
  auto& canvas = canvasObj->transform();

  // The main menu's own panel, posed by its opening and leaving states.
  auto* panel = node(engine, canvas, "MainMenu", fill(), {0, 0}, {0, 0});
  auto* anim = panel->addComponent<pc::Animator>();
  // The animator finds a state's length by name, so these two keys must match the state names that
  // are played.
  anim->stateLengths["MainMenuAnimation"] = kMenuStateSeconds;
  anim->stateLengths["MainMenuAnimationBack"] = kMenuStateSeconds;
  auto* mm = panel->addComponent<MainMenu>();
  mm->anim = anim;
  // Esc (a phone's back button) closes the topmost pop-up; with none open it asks to quit.
  auto* backKey = engine.createObject("BackKey")->addComponent<BackKey>();
  backKey->onNothingOpen = [mm] { mm->onQuitButton(); };
  // The hooks look the service up at the moment of the press, not while the scene is built. A
  // service that is created later or has gone away is therefore handled, and without one the press
  // does nothing.
  mm->hooks.authorizePlayer = [] {
    if (LeaderBoard::instance) LeaderBoard::instance->AuthorizePlayerBttn();
  };
  mm->hooks.getLeaderboard = [] {
    if (LeaderBoard::instance) LeaderBoard::instance->GetLeaderboard();
  };
  mm->hooks.getLeaderboardMultiplayer = [] {
    if (LeaderBoard::instance) LeaderBoard::instance->GetLeaderboardMultiplayer();
  };
  mm->hooks.showInterstitial = [] {
    if (AdManager::instance) AdManager::instance->ShowInterstitial();
  };
  mm->charactersObject = charactersRoot;
  auto& p = panel->transform();

  // Top bar: balance, name, settings and quit.
  auto* coinBox = node(engine, p, "CoinsBox", at(0, 1), {170, -90}, {280, 110});
  image(coinBox, art::sprite::kPanel, colors::panel());
  image(node(engine, coinBox->transform(), "CoinIcon", at(0, 0.5f), {60, 0}, {80, 80}), art::sprite::kCoin);
  // Must be set before buildCharacterRow runs, because that copies this pointer.
  mm->coinsText = label(engine, coinBox->transform(), "MenuCoinsText", "0", 52, at(0.5f, 0.5f), {40, 0}, {180, 90});
  auto* nameButton = button(engine, p, "PlayerNameButton", "", at(0.5f, 1), {0, -90}, {400, 110}, colors::panel(),
                            [mm] { mm->onEnterNameButton(); });
  mm->playerNameText = label(engine, nameButton->gameObject()->transform(), "PlayerNameText", "", 46, at(0.5f, 0.5f),
                             {0, 0}, {380, 100});
  mm->namePlaceholder = kNamePlaceholder;
  button(
      engine, p, "SettingsButton", "", at(1, 1), {-220, -90}, {120, 120}, colors::blue(),
      [mm] { mm->onSettingsButton(); }, art::sprite::kSettings);
  button(
      engine, p, "QuitButton", "", at(1, 1), {-80, -90}, {120, 120}, colors::bad(), [mm] { mm->onQuitButton(); },
      art::sprite::kClose);

  // Left column: store, achievements, badges, leaderboards, share.
  struct Side {
    const char* name;
    const char* icon;
    // A pointer to a member function lets the loop below build buttons that differ just in name,
    // icon and action from one table.
    void (MainMenu::*fn)();
  };
  const Side side[] = {{"StoreButton", art::sprite::kStore, &MainMenu::onStoreButton},
                       {"AchievementButton", art::sprite::kTrophy, &MainMenu::onAchievementButton},
                       {"BadgesButton", art::sprite::kBadge, &MainMenu::onBadgesButton},
                       {"LeaderboardButton", art::sprite::kLeaderboard, &MainMenu::onLeaderboardButton},
                       {"FBShareButton", art::sprite::kShare, &MainMenu::onFBShareButton}};
  // The count is written out, so it has to change along with the table. The y offsets run 300,
  // 150, 0, -150, -300; with buttons 130 tall that leaves 20 between neighbours.
  for (int i = 0; i < 5; ++i) {
    // Copied into a local so the listener holds the function pointer itself. The table is a local
    // array and is gone by the time a button can be pressed, so a reference into it would dangle.
    auto fn = side[i].fn;
    button(
        engine, p, side[i].name, "", at(0, 0.5f), {100, 300 - i * 150.f}, {130, 130}, colors::panel(),
        [mm, fn] { (mm->*fn)(); }, side[i].icon);
  }

  // Bottom row: the three play buttons (the two online ones wait for online play).
  mm->offlineButton = button(
      engine, p, "PlayButton", "PLAY", at(0.5f, 0), {0, 190}, {420, 150}, colors::good(), [mm] { mm->onPlayButton(); },
      art::sprite::kPlay);
  mm->friendsPlayButton = button(
      engine, p, "FriendsPlayButton", "FRIENDS", at(0.5f, 0), {-330, 70}, {300, 110}, colors::blue(),
      [mm] { mm->onPlayWithFriendsButton(); }, art::sprite::kFriends);
  // The empty callback means button() attaches no listener, so making this button interactable is
  // not enough to give it an action.
  mm->onlinePlayButton = button(engine, p, "OnlinePlayButton", "ONLINE", at(0.5f, 0), {330, 70}, {300, 110},
                                colors::blue(), {}, art::sprite::kGlobe);
  mm->friendsPlayButton->interactable = false;
  mm->onlinePlayButton->interactable = false;

  // Comes after the top bar and the play button because it uses both. The list of models is moved
  // away and is empty from here on.
  buildCharacterRow(engine, p, *mm, std::move(models));

  // Bundles references to the engine, the canvas and the main menu for the pop-up builders. They
  // parent their frames to the canvas and store what MainMenu has to open in its fields, as
  // buildStore does with storeUIObject. Being called after the panel exists puts the pop-ups above
  // it.
  MenuRefs refs{engine, canvas, *mm};
  buildLeaderboards(refs);
  buildStore(refs);
  buildAchievementPopups(refs);
  buildOnlineScreens(refs);
  buildSmallPopups(refs);
  buildLoadingPanel(refs);

  buildSceneFader(engine);
}

}  // namespace game
