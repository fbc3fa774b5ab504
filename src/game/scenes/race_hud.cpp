#include "game/scenes/race_hud.h"

#include <string>

#include "engine/components.h"
#include "engine/ui.h"
#include "game/art/mesh_names.h"
#include "game/race/hud_cover.h"
#include "game/race/disable_object.h"
#include "game/race/game_over_ui.h"
#include "game/race/game_play.h"
#include "game/race/image_fill_animation.h"
#include "game/race/stacked_list.h"
#include "game/scenes/race_tuning.h"
#include "game/shell/game_tags.h"
#include "game/scenes/hud_ui.h"

namespace game {

namespace T = race_tuning;

namespace {

// Panels are opaque: nothing of the race shows through them.
constexpr pc::Color kPanel = {0.12f, 0.14f, 0.22f, 1.f};
constexpr pc::Color kGold = {1.f, 0.84f, 0.2f, 1.f};
constexpr pc::Color kRed = {0.9f, 0.1f, 0.1f, 0.35f};
constexpr pc::Color kDarkRed = {0.5f, 0.f, 0.f, 0.55f};
constexpr pc::Color kGreen = {0.25f, 0.75f, 0.3f, 1.f};
constexpr pc::Color kBlue = {0.2f, 0.5f, 0.95f, 1.f};

// Results panel, in reference units from the panel's top (rows) or bottom (buttons). 1040 tall
// leaves a margin on a landscape screen, whose canvas is 1080 reference units tall.
constexpr float kResultsPanelHeight = 1040.f;
constexpr float kResultRowHeight = 110.f;
constexpr float kResultRowPitch = 120.f;
constexpr float kFirstRowY = -175.f;                                 // centre of row 0
constexpr float kOwnRowY = kFirstRowY - 5 * kResultRowPitch - 15.f;  // -790: spans -845..-735
constexpr float kButtonHeight = 130.f;
constexpr float kButtonsY = 100.f;  // centre above the panel's foot: spans 35..165, below the own row

using hud::Ui;

void buildHud(Ui& ui, pc::GameObject* canvas, GamePlay& gp) {
  // Top bar: coins on the left, roads in the middle, place on the right.
  auto* top = ui.rect(canvas, "TopBar", {0, 1}, {1, 1}, {0, -20}, {-40, 150}, {0.5f, 1});
  auto* coinIcon = ui.at(top, "CoinIcon", {0, 0.5f}, {70, 0}, {90, 90});
  ui.image(coinIcon, art::sprite::kCoin);
  coinIcon->setTag(GameTags::coinPosition);
  gp.coinsText = ui.text(top, "coinsText", {0, 0.5f}, {230, 0}, {220, 90}, "0", 56, kGold, pc::TextAlign::Left);
  ui.image(ui.at(top, "RoadIcon", {0.5f, 0.5f}, {-70, 0}, {80, 80}), art::sprite::kRoad);
  gp.roadCrossedText = ui.text(top, "roadCrossedText", {0.5f, 0.5f}, {40, 0}, {160, 90}, "0", 60);
  gp.positionText = ui.text(top, "positionText", {1, 0.5f}, {-170, 0}, {320, 90}, "PLACE: 0", 52, kGold);
  gp.playerDistanceText_gameplay =
      ui.text(canvas, "playerDistanceText_gameplay", {0.5f, 1}, {-40, -210}, {360, 70}, "0.00m", 48);
  gp.playerDistanceMultiplayerText_gameplay =
      ui.text(canvas, "playerDistanceMultiplayerText_gameplay", {0.5f, 1}, {190, -210}, {120, 70}, "x1", 44, kGold);
  // The HUD's figures sit on pale sky and grass: outlined so they always read.
  for (pc::Label* l : {gp.coinsText, gp.roadCrossedText, gp.positionText, gp.playerDistanceText_gameplay,
                       gp.playerDistanceMultiplayerText_gameplay})
    l->outline = true;

  // Coin pop-up under the counter; it hides itself.
  gp.coinsObject = ui.at(canvas, "coinsObject", {0, 1}, {200, -200}, {200, 80});
  gp.coinsOnRoadText = ui.label(ui.fill(gp.coinsObject, "coinsOnRoadText"), "", 50, kGold);
  gp.coinsOnRoadText->outline = true;
  gp.coinsObject->addComponent<DisableObject>()->timer = T::kCoinPopupSeconds;
  gp.coinsObject->setActive(false);

  // Fallen chickens, newest last, down the left edge.
  // Low enough that a full feed stays under the top bar on a landscape screen.
  gp.diedPlayerListObject =
      ui.rect(canvas, "diedPlayerListObject", {0, 0.5f}, {0, 0.5f}, {30, -60}, {440, 600}, {0, 0.5f});
  auto* feed = gp.diedPlayerListObject->addComponent<StackedList>();
  feed->spacing = T::kDiedEntrySpacing;
  feed->maxRows = T::kDiedEntryRows;

  // Power-up buttons with their stock and their draining gauges.
  auto powerButton = [&](const char* name, const char* icon, const char* stockName, const char* gaugeName,
                         const char* state, float x, std::function<void()> onClick, pc::Label*& stock,
                         pc::Image*& gauge) {
    auto* b = ui.button(canvas, name, {x < 0.5f ? 0.f : 1.f, 0}, {x < 0.5f ? 130.f : -130.f, 150}, {180, 180}, "",
                        pc::Color{0.2f, 0.2f, 0.3f, 0.85f}, std::move(onClick));
    ui.image(ui.fill(b->gameObject(), std::string(name) + "Icon"), icon);
    auto* g = ui.fill(b->gameObject(), gaugeName);
    gauge = ui.image(g, art::sprite::kCircle, pc::Color{1, 1, 1, 0.35f});
    gauge->fillMethod = pc::Image::Fill::Radial360;
    auto* anim = g->addComponent<pc::Animator>();
    anim->stateLengths[state] = T::kFillAnimationSeconds;
    anim->setEnabled(false);
    g->addComponent<ImageFillAnimation>()->state = state;
    // Inside the button's top-right corner; a long count shrinks to the box rather than spill out.
    stock = ui.text(b->gameObject(), stockName, {1, 1}, {-42, -36}, {72, 56}, "0", 40, kGold);
    stock->outline = true;
  };
  powerButton(
      "speedPowerupButton", art::sprite::kSpeed, "speedoPowerupText", "powerupImage", "FilledAnimation", 0.f,
      [&gp] { gp.onSpeedPowerupButton(); }, gp.speedoPowerupText, gp.powerupImage);
  powerButton(
      "shieldPowerupButton", art::sprite::kShield, "shieldPowerupText", "shieldImage", "FilledAnimationShield", 1.f,
      [&gp] { gp.onShieldPowerupButton(); }, gp.shieldPowerupText, gp.shieldImage);

  // Idle warnings: a red rim while the countdown runs, darker with a message near its end.
  gp.timerRedImage = ui.fill(canvas, "timerRedImage");
  ui.image(gp.timerRedImage, art::sprite::kVignette, kRed);
  gp.timerRedImage->setActive(false);
  gp.warningObjects = ui.fill(canvas, "warningObjects");
  ui.image(gp.warningObjects, art::sprite::kVignette, kDarkRed);
  ui.text(gp.warningObjects, "warningText", {0.5f, 0.62f}, {0, 0}, {900, 120}, "KEEP MOVING!", 80);
  gp.warningObjects->setActive(false);

  // The cracked lens.
  auto* crack = ui.fill(canvas, "crackImage");
  gp.crackImage = ui.image(crack, art::sprite::kCrack);
  crack->setActive(false);

  gp.winnerObject = ui.at(canvas, "winnerObject", {0.5f, 0.75f}, {0, 0}, {800, 220});
  ui.image(gp.winnerObject, art::sprite::kPanel, kGold);
  ui.label(ui.fill(gp.winnerObject, "winnerText"), "WINNER!", 110, pc::Color::black());
  gp.winnerObject->setActive(false);
}

void buildResults(Ui& ui, pc::GameObject* parent, GamePlay& gp, GameOverUI& go) {
  gp.completeGameOverUIObject = ui.fill(parent, "completeGameOverUIObject");
  // Sized to fit a landscape screen too (1080 reference units tall): the title, five rows, the
  // player's own row and the buttons stack inside one panel without overlapping.
  auto* panel = ui.at(gp.completeGameOverUIObject, "ResultsPanel", {0.5f, 0.5f}, {0, 0}, {960, kResultsPanelHeight});
  ui.image(panel, art::sprite::kPanel, kPanel);
  ui.text(panel, "ResultsTitle", {0.5f, 1}, {0, -70}, {800, 100}, "RESULTS", 80, kGold);
  auto rowAt = [&](pc::GameObject* holder, const std::string& name, float top) {
    auto* row = ui.at(holder, name, {0.5f, 1}, {0, top}, {880, kResultRowHeight});
    return row;
  };
  for (int r = 0; r < 5; ++r) {
    std::string n = std::to_string(r);
    auto* row = rowAt(panel, "ResultRow" + n, kFirstRowY - kResultRowPitch * static_cast<float>(r));
    ui.image(row, art::sprite::kPanel, pc::Color{1, 1, 1, 0.08f});
    gp.playerPositionsText.push_back(
        ui.text(row, "playerPositionsText" + n, {0, 0.5f}, {60, 0}, {100, 100}, "", 56, kGold));
    gp.playerSelectedCharactersImage.push_back(
        ui.image(ui.at(row, "playerSelectedCharactersImage" + n, {0, 0.5f}, {180, 0}, {100, 100}), ""));
    gp.playerNamesText.push_back(ui.text(row, "playerNamesText" + n, {0, 0.5f}, {420, 0}, {340, 100}, "", 44,
                                         pc::Color::white(), pc::TextAlign::Left));
    gp.playerDistanceText.push_back(ui.text(row, "playerDistanceText" + n, {1, 0.5f}, {-130, 0}, {240, 100}, "", 44,
                                            pc::Color::white(), pc::TextAlign::Right));
  }
  gp.playerPostionStats_gameOver = rowAt(panel, "playerPostionStats_gameOver", kOwnRowY);
  // The player's own row: half blue over the panel, opaque.
  ui.image(gp.playerPostionStats_gameOver, art::sprite::kPanel,
           pc::Color{(kBlue.r + kPanel.r) / 2, (kBlue.g + kPanel.g) / 2, (kBlue.b + kPanel.b) / 2, 1.f});
  gp.playerPositionText_gameOver = ui.text(gp.playerPostionStats_gameOver, "playerPositionText_gameOver", {0, 0.5f},
                                           {60, 0}, {110, 100}, "", 50, kGold);
  gp.playerImage_gameOver =
      ui.image(ui.at(gp.playerPostionStats_gameOver, "playerImage_gameOver", {0, 0.5f}, {180, 0}, {100, 100}), "");
  gp.playerNameText_gameOver = ui.text(gp.playerPostionStats_gameOver, "playerNameText_gameOver", {0, 0.5f}, {420, 0},
                                       {340, 100}, "", 44, pc::Color::white(), pc::TextAlign::Left);
  gp.playerDistanceText_gameOver = ui.text(gp.playerPostionStats_gameOver, "playerDistanceText_gameOver", {1, 0.5f},
                                           {-130, 0}, {240, 100}, "", 44, pc::Color::white(), pc::TextAlign::Right);
  gp.playerPostionStats_gameOver->setActive(false);
  // The buttons sit at the panel's foot, below the player's own row.
  ui.button(panel, "homeButton", {0.5f, 0}, {-220, kButtonsY}, {380, kButtonHeight}, "HOME", kBlue,
            [&go] { go.onHomeButton(); });
  ui.button(panel, "continueButton", {0.5f, 0}, {220, kButtonsY}, {380, kButtonHeight}, "PLAY AGAIN", kGreen,
            [&go] { go.onContinueButton(); });
  gp.completeGameOverUIObject->setActive(false);
}

}  // namespace

void buildRaceHud(pc::Engine& engine, GamePlay& gp) {
  Ui ui{engine};
  auto* canvas = engine.createObject("RaceCanvas");
  canvas->addComponent<pc::Canvas>()->sortingOrder = 10;
  canvas->addComponent<pc::UiRect>();
  buildHud(ui, canvas, gp);

  // The game-over screen: child 0 the dim, child 1 the offer (hidden with the results),
  // child 2 the results panel, child 3 the sponsor panel.
  gp.gameOverUIObject = ui.fill(canvas, "gameOverUIObject");
  auto* anim = gp.gameOverUIObject->addComponent<pc::Animator>();
  anim->stateLengths["GameOverAnimation"] = 0.5f;
  auto* go = gp.gameOverUIObject->addComponent<GameOverUI>();
  go->tuning = T::kGameOver;
  go->gaugeStep = T::kGaugeStep;
  // While the screen shows, the live parts of the HUD under and around it are hidden.
  auto* cover = gp.gameOverUIObject->addComponent<HudCover>();
  for (const char* name : {"playerDistanceText_gameplay", "playerDistanceMultiplayerText_gameplay",
                           "speedPowerupButton", "shieldPowerupButton"})
    if (pc::Transform* t = canvas->transform().find(name)) cover->covered.push_back(t->gameObject());
  ui.image(ui.fill(gp.gameOverUIObject, "GameOverDim"), "", pc::Color{0, 0, 0, 0.55f});
  auto* offer = ui.at(gp.gameOverUIObject, "GameOverPanel", {0.5f, 0.5f}, {0, 0}, {900, kResultsPanelHeight});
  ui.image(offer, art::sprite::kPanel, kPanel);
  ui.text(offer, "GameOverTitle", {0.5f, 1}, {0, -110}, {800, 130}, "GAME OVER", 100, kGold);
  go->roadsCrossed = ui.text(offer, "roadsCrossed", {0.5f, 1}, {0, -260}, {800, 90}, "", 56);
  go->positionText = ui.text(offer, "positionText", {0.5f, 1}, {0, -360}, {800, 90}, "", 56);
  auto* video = ui.at(offer, "videoImage", {0.5f, 0.5f}, {0, -120}, {380, 380});
  go->videoImage = ui.image(video, art::sprite::kCircle, kGreen);
  go->videoImage->fillMethod = pc::Image::Fill::Radial360;
  ui.image(ui.at(video, "videoIcon", {0.5f, 0.6f}, {0, 0}, {170, 170}), art::sprite::kVideo);
  ui.button(video, "reviveButton", {0.5f, 0}, {0, -60}, {420, 130}, "REVIVE", kBlue, [&gp] { gp.tryToReviveAD(); });
  buildResults(ui, gp.gameOverUIObject, gp, *go);
  // Scripts can address the screen's labels before it first shows ("GameOverUI.positionText").
  go->exposeField("roadsCrossed", go->roadsCrossed);
  go->exposeField("positionText", go->positionText);
  go->exposeField("videoImage", go->videoImage);
  go->sponserPanelObject = ui.fill(gp.gameOverUIObject, "sponserPanelObject");
  ui.image(go->sponserPanelObject, art::sprite::kPanel, pc::Color{0.05f, 0.05f, 0.1f, 0.97f});
  ui.text(go->sponserPanelObject, "sponserText", {0.5f, 0.5f}, {0, 0}, {900, 200}, "Brought to you by our sponsors",
          56);
  go->sponserPanelObject->setActive(false);
  go->exposeField("sponserPanelObject", go->sponserPanelObject);
  gp.gameOverUIObject->setActive(false);
}

}  // namespace game
