/*
 * Builds the online race's canvas in code and stores pointers to its parts in the UIManager, which
 * then drives them during the race. The parts are created from back to front: race bar with live
 * positions and warnings, connecting notice, death panels, results. Most panels start hidden and
 * wait for the UIManager to show them. The row lists are filled by appending, so the build should
 * run once for a given UIManager.
 */
#include "game/scenes/multiplayer_hud.h"

#include <functional>
#include <string>

#include "game/art/mesh_names.h"
#include "engine/components.h"
#include "engine/ui.h"
#include "game/online/mp_ui_manager.h"
#include "game/shell/game_tags.h"
#include "game/scenes/hud_ui.h"

namespace game {

namespace {

constexpr pc::Color kPanel = {0.12f, 0.14f, 0.22f, 1.f};  // opaque, as the offline race's panels
constexpr pc::Color kGold = {1.f, 0.84f, 0.2f, 1.f};
constexpr pc::Color kRed = {0.9f, 0.1f, 0.1f, 0.35f};
constexpr pc::Color kDarkRed = {0.5f, 0.f, 0.f, 0.55f};
constexpr pc::Color kBlue = {0.2f, 0.5f, 0.95f, 1.f};

// Results panel, in reference units from its top; 1000 tall fits a landscape screen (1080).
constexpr float kResultsHeight = 1000.f;
constexpr float kRowHeight = 110.f;
// Distance from one row to the next; with rows 110 tall this leaves 15 between them. The podium
// rows come out at -185, -310, -435 and -560.
constexpr float kRowPitch = 125.f;
constexpr float kFirstRowY = -185.f;
constexpr float kOwnRowY = kFirstRowY - 4 * kRowPitch - 20.f;  // -705: a gap below the podium
constexpr float kButtonY = 95.f;                               // from the panel's foot

using hud::Ui;

// Builds what can be seen while running: coins and roads along the top, the live top four, and the
// full-screen warning images.
void buildRaceBar(Ui& ui, pc::GameObject* canvas, UIManager& m) {
  // Stretched between the two top corners: the size delta of -40 leaves 20 free on either side,
  // and the pivot at the top edge puts the bar 20 below the screen's edge.
  auto* top = ui.rect(canvas, "TopBar", {0, 1}, {1, 1}, {0, -20}, {-40, 150}, {0.5f, 1});
  auto* coinIcon = ui.at(top, "CoinIcon", {0, 0.5f}, {70, 0}, {90, 90});
  ui.image(coinIcon, art::sprite::kCoin);
  // The icon is not stored in the UIManager, so the tag is the way for other code to find its
  // position.
  coinIcon->setTag(GameTags::coinPosition);
  m.coinsText = ui.text(top, "coinsText", {0, 0.5f}, {230, 0}, {220, 90}, "0", 56, kGold, pc::TextAlign::Left);
  ui.image(ui.at(top, "RoadIcon", {0.5f, 0.5f}, {-70, 0}, {80, 80}), art::sprite::kRoad);
  m.roadCrossedText = ui.text(top, "roadCrossedText", {0.5f, 0.5f}, {40, 0}, {160, 90}, "0", 60);

  // The live top four, under the bar on the right.
  m.playersPositionPanelObject = ui.at(canvas, "playersPositionPanelObject", {1, 1}, {-20, -185}, {470, 270}, {1, 1});
  // Mostly see-through so the road stays visible behind it. The bar above ends at 20 + 150 = 170,
  // and this panel starts at 185.
  ui.image(m.playersPositionPanelObject, art::sprite::kPanel, pc::Color{0.05f, 0.06f, 0.12f, 0.6f});
  // Rows are 62 apart and 60 tall. The row, name and distance lists grow together, so index r
  // picks the same place in all three; the leader's name, r = 0, is gold.
  for (int r = 0; r < 4; ++r) {
    std::string n = std::to_string(r);
    auto* row =
        ui.at(m.playersPositionPanelObject, "playersDistanceObjects" + n, {0.5f, 1}, {0, -40 - 62.f * r}, {450, 60});
    m.playersDistanceObjects.push_back(row);
    m.inGamePlayerName.push_back(ui.text(row, "inGamePlayerName" + n, {0, 0.5f}, {130, 0}, {250, 60}, "", 36,
                                         r == 0 ? kGold : pc::Color::white(), pc::TextAlign::Left));
    m.inGamePlayerDistance.push_back(ui.text(row, "inGamePlayerDistance" + n, {1, 0.5f}, {-95, 0}, {180, 60}, "", 34,
                                             pc::Color::white(), pc::TextAlign::Right));
    // A row stays hidden until there is a runner to show in it, so a race with fewer than four
    // leaves no blank lines.
    row->setActive(false);
  }

  // Idle warnings and the cracked lens.
  m.timerRedImage = ui.fill(canvas, "timerRedImage");
  // The three full-screen images come after the bar and the positions panel and so cover them,
  // with the cracked lens on top.
  ui.image(m.timerRedImage, art::sprite::kVignette, kRed);
  m.timerRedImage->setActive(false);
  m.warningObjects = ui.fill(canvas, "warningObjects");
  ui.image(m.warningObjects, art::sprite::kVignette, kDarkRed);
  // A child of the warning object, so switching that one object shows or hides the red tint and
  // the words together.
  ui.text(m.warningObjects, "warningText", {0.5f, 0.62f}, {0, 0}, {900, 120}, "KEEP MOVING!", 80);
  m.warningObjects->setActive(false);
  m.crackImage = ui.fill(canvas, "crackImage");
  ui.image(m.crackImage, art::sprite::kCrack);
  m.crackImage->setActive(false);
}

void buildDeathPanels(Ui& ui, pc::GameObject* canvas, UIManager& m) {
  m.gameOverPanelObject = ui.at(canvas, "gameOverPanelObject", {0.5f, 0.5f}, {0, 60}, {900, 440});
  ui.image(m.gameOverPanelObject, art::sprite::kPanel, kPanel);
  ui.text(m.gameOverPanelObject, "GameOverTitle", {0.5f, 1}, {0, -90}, {800, 120}, "GAME OVER", 96, kGold);
  // This text and the next start empty, as the place and the road count are not known until the
  // player's run ends.
  m.gameOverPositionText =
      ui.text(m.gameOverPanelObject, "gameOverPositionText", {0.5f, 1}, {0, -225}, {820, 90}, "", 60);
  m.gameOverRoadsCrossedText =
      ui.text(m.gameOverPanelObject, "gameOverRoadsCrossedText", {0.5f, 1}, {0, -330}, {820, 90}, "", 56);
  m.gameOverPanelObject->setActive(false);
  // A child of the canvas and not of the game-over panel, so it can be shown and hidden on its
  // own.
  m.waitForOtherGameOverObject = ui.at(canvas, "waitForOtherGameOverObject", {0.5f, 0.5f}, {0, -250}, {900, 120});
  ui.image(m.waitForOtherGameOverObject, art::sprite::kPanel, pc::Color{0.05f, 0.06f, 0.12f, 0.85f});
  ui.label(ui.fill(m.waitForOtherGameOverObject, "waitForOtherText"), "WAITING FOR THE OTHER PLAYERS...", 46);
  m.waitForOtherGameOverObject->setActive(false);
}

// Builds the final table: a dimmed screen, the panel, four podium rows, the player's own row and
// the home button. The dimming is created before the panel so that it lies behind it.
void buildResults(Ui& ui, pc::GameObject* canvas, UIManager& m) {
  m.gameOverUIObject = ui.fill(canvas, "gameOverUIObject");
  ui.image(ui.fill(m.gameOverUIObject, "ResultsDim"), "", pc::Color{0, 0, 0, 0.6f});
  auto* panel = ui.at(m.gameOverUIObject, "ResultsPanel", {0.5f, 0.5f}, {0, 0}, {960, kResultsHeight});
  ui.image(panel, art::sprite::kPanel, kPanel);
  ui.text(panel, "ResultsTitle", {0.5f, 1}, {0, -70}, {800, 100}, "RESULTS", 80, kGold);
  // Builds one row and returns its five parts through the reference parameters. The podium loop
  // passes locals and then appends them to the lists, while the own row passes the UIManager's
  // fields directly. The suffix keeps the parts' names distinct between rows.
  auto row = [&](const std::string& name, float y, pc::Color tint, pc::GameObject*& obj, pc::Label*& pos,
                 pc::Image*& pic, pc::Label*& nameLabel, pc::Label*& dist, const std::string& suffix) {
    obj = ui.at(panel, name, {0.5f, 1}, {0, y}, {880, kRowHeight});
    ui.image(obj, art::sprite::kPanel, tint);
    pos = ui.text(obj, "playerPositionsText" + suffix, {0, 0.5f}, {60, 0}, {110, 100}, "", 54, kGold);
    // The sprite is left empty because it depends on which character the player in this row has
    // chosen.
    pic = ui.image(ui.at(obj, "playerSelectedCharactersImage" + suffix, {0, 0.5f}, {180, 0}, {100, 100}), "");
    nameLabel = ui.text(obj, "playerNamesText" + suffix, {0, 0.5f}, {420, 0}, {340, 100}, "", 44, pc::Color::white(),
                        pc::TextAlign::Left);
    dist = ui.text(obj, "playerDistanceText" + suffix, {1, 0.5f}, {-130, 0}, {240, 100}, "", 42, pc::Color::white(),
                   pc::TextAlign::Right);
  };
  // The locals start uninitialised and are safe to append because row() assigns all five first.
  // For r = 2 the row sits at -185 - 2 * 125 = -435.
  for (int r = 0; r < 4; ++r) {
    pc::GameObject* obj;
    pc::Label *pos, *nameLabel, *dist;
    pc::Image* pic;
    std::string n = std::to_string(r);
    row("playerStatsObjects" + n, kFirstRowY - kRowPitch * static_cast<float>(r), pc::Color{1, 1, 1, 0.08f}, obj, pos,
        pic, nameLabel, dist, n);
    m.playerStatsObjects.push_back(obj);
    m.playerPositionsText.push_back(pos);
    m.playerSelectedCharactersImage.push_back(pic);
    m.playerNamesText.push_back(nameLabel);
    m.playerDistanceText.push_back(dist);
  }
  // Uses the same layout as the podium with a blue tint. It sits 145 below the fourth row instead
  // of 125, which widens the gap from 15 to 35.
  row("playerPostionStats_gameOver", kOwnRowY, pc::Color{kBlue.r, kBlue.g, kBlue.b, 0.5f},
      m.playerPostionStats_gameOver, m.playerPositionText_gameOver, m.playerImage_gameOver, m.playerNameText_gameOver,
      m.playerDistanceText_gameOver, "_gameOver");
  // The own row's parts carry the names the race gives them.
  m.playerPositionText_gameOver->gameObject()->setName("playerPositionText_gameOver");
  // row() builds names from the podium's wording plus the suffix, so
  // "playerSelectedCharactersImage_gameOver" has to be renamed here for a lookup by this name to
  // succeed.
  m.playerImage_gameOver->gameObject()->setName("playerImage_gameOver");
  m.playerNameText_gameOver->gameObject()->setName("playerNameText_gameOver");
  m.playerDistanceText_gameOver->gameObject()->setName("playerDistanceText_gameOver");
  // Hidden separately from the results screen, so opening the results does not by itself bring up
  // the own row.
  m.playerPostionStats_gameOver->setActive(false);
  auto* home = ui.at(panel, "homeButton", {0.5f, 0}, {0, kButtonY}, {420, 130});
  ui.image(home, art::sprite::kButton, kBlue);
  // The listener keeps a reference to the UIManager, which must therefore live at least as long as
  // this button.
  home->addComponent<pc::Button>()->addListener([&m] { m.onHomeButton(); });
  ui.label(ui.fill(home, "homeButtonCaption"), "HOME", 48);
  m.gameOverUIObject->setActive(false);
}

}  // namespace

// Builds the whole canvas and returns the connecting notice, which is also stored in the
// UIManager. The notice is left active, so it is on screen from the start until something hides
// it.
pc::GameObject* buildMultiplayerHud(pc::Engine& engine, UIManager& m) {
  Ui ui{engine};
  auto* canvas = engine.createObject("MultiplayerCanvas");
  // Set explicitly so that this canvas is drawn above those with a lower sorting order.
  canvas->addComponent<pc::Canvas>()->sortingOrder = 10;
  canvas->addComponent<pc::UiRect>();
  buildRaceBar(ui, canvas, m);
  m.playersConnectingObject = ui.at(canvas, "playersConnectingObject", {0.5f, 0.6f}, {0, 0}, {1000, 170});
  ui.label(ui.fill(m.playersConnectingObject, "connectingText"), "CONNECTING.", 96, pc::Color::white());
  buildDeathPanels(ui, canvas, m);
  buildResults(ui, canvas, m);
  return m.playersConnectingObject;
}

}  // namespace game
