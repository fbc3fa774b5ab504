// The online race scene ("GamePlayMultiplayer"): the strip with its clocked generator, the
// spawn points, the camera rig, the director with its templates and names, the screens with the
// "CONNECTING." countdown, and the scene fader.
#include "engine/components.h"
#include "game/art/mesh_names.h"
#include "game/online/connecting.h"
#include "game/online/game_play_multiplayer.h"
#include "game/online/match_protocol.h"
#include "game/online/mp_ui_manager.h"
#include "game/online/roads_manager_multi_player.h"
#include "game/scenes/multiplayer_hud.h"
#include "game/scenes/multiplayer_probes.h"
#include "game/scenes/multiplayer_templates.h"
#include "game/scenes/multiplayer_tuning.h"
#include "game/scenes/scenery.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_tags.h"

namespace game {

namespace M = multiplayer_tuning;

namespace {
// The pool of bot names; the builder copies all of it into the director's characterAINames.
const char* const kBotNames[] = {
    "Pecky",   "Clucky",   "Nugget",  "Feathers", "Drumstick", "Henrietta", "Rocky",  "Goldie",  "Sunny",   "Pepper",
    "Biscuit", "Omelette", "Waffles", "Noodle",   "Popcorn",   "Coco",      "Maple",  "Ziggy",   "Blaze",   "Turbo",
    "Dash",    "Bolt",     "Rusty",   "Daisy",    "Tofu",      "Mochi",     "Sprout", "Crispy",  "Buttons", "Ginger",
    "Hopper",  "Speedy",   "Chirp",   "Puff",     "Kiwi",      "Mango",     "Bean",   "Pickles", "Zoom",    "Bubbles"};
const pc::Color kNameColours[] = {pc::Color::hex(0xffffff), pc::Color::hex(0xffe066), pc::Color::hex(0x8ce99a),
                                  pc::Color::hex(0x74c0fc), pc::Color::hex(0xffa8a8), pc::Color::hex(0xe599f7),
                                  pc::Color::hex(0xffc078)};
}  // namespace

// Templates are registered first, because the strip, the spawn lists and the bots below refer to
// them by the names returned in t. The director's and generator's fields are filled right after
// their components are added; the tuning values reach them only this way.
void buildMultiplayerRaceScene(pc::Engine& engine) {
  MultiplayerTemplates t = registerMultiplayerTemplates(engine);
  const pc::Vec3 firstSpawn{0, 0, M::kRowZ};

  // Camera rig: the director parents it to the local chicken's camera anchor.
  auto* rig = engine.createObject("cameraObject");
  rig->setTag(GameTags::camera);
  // The anchor offset is written in the chicken's own frame, and the chicken faces -z, so its z is
  // negated here. With the row at z = -6 and the anchor at (0, 9, -7.5), the rig starts at (0, 9,
  // 1.5), above and behind the first spawn point.
  rig->transform().setPosition(firstSpawn + pc::Vec3{0, M::kCameraAnchor.y, -M::kCameraAnchor.z});
  auto* rigAnim = rig->addComponent<pc::Animator>();
  rigAnim->stateLengths[art::anim::kCameraAnimation] = M::kCameraSwayLength;
  rigAnim->stateLengths[art::anim::kCameraAnimationBack] = M::kCameraSwayLength;
  auto* camObj = engine.createObject("Main Camera", &rig->transform());
  camObj->setTag(kMainCameraTag);
  camObj->addComponent<pc::Camera>()->fieldOfView = M::kCameraFov;
  // Aims at (0, 0, -11), five units ahead of the start row. This needs the rig to be in place
  // already, since the camera sits at the rig's origin and the direction is worked out from there.
  camObj->transform().lookAt(firstSpawn + M::kCameraAimAhead);

  // The strip: the start ground; the generator lays a pair every few seconds after it.
  auto* strip = engine.createObject("roadAndGreenBeltParentObject");
  auto* ground = engine.createObject("StartGround", &strip->transform());
  ground->addComponent<pc::MeshRenderer>()->mesh = art::kStartGround;
  // Created before the anchor so that the anchor becomes child 1, the same slot it has in the road
  // and green belt templates.
  engine.createObject("Ground", &ground->transform());
  auto* firstAnchor = engine.createObject("Anchor", &ground->transform());
  // The strip grows towards -z, so the anchor marks the far edge of the start ground.
  firstAnchor->transform().setLocalPosition({0, 0, -art::kStartGroundDepth});
  // Meadow beyond the strip's end, on to the fog, as in the offline race.
  buildEndlessGround(engine, strip);
  engine.createObject("CarParent")->setTag(GameTags::carParent);

  auto* rm = engine.createObject("RoadsManagerMultiPlayer")->addComponent<RoadsManagerMultiPlayer>();
  RoadsManagerMultiPlayer::roadsType scenario;
  // The values of kRoadOrder are indexes into t.roads, not lane counts: the order begins 1, 0, 2,
  // which gives the two-lane, one-lane and three-lane roads. A value must stay below the number of
  // registered roads.
  for (int r : M::kRoadOrder) scenario.roadSpawnScenerio.push_back(pc::Prefab{t.roads[static_cast<size_t>(r)]});
  rm->roadsTypeList.push_back(scenario);
  for (int b : M::kBeltOrder) rm->greenBeltObjects.push_back(pc::Prefab{t.greenBelts[static_cast<size_t>(b)]});
  rm->roadAndGreenBeltParentObject = strip;
  rm->coinObject = pc::Prefab{t.race.coin};
  rm->speedPowerupObject = pc::Prefab{t.race.speedPickup};
  rm->layInterval = M::kLayInterval;

  auto* gpObj = engine.createObject("GamePlayMultiplayer");
  gpObj->transform().setPosition(firstSpawn);
  auto* gp = gpObj->addComponent<GamePlayMultiplayer>();
  gp->charactersList = t.chickens;
  // Puts the points at x = 0, -6, -12 and -18. The landing markers on each green belt use the same
  // count and spacing, so point i lines up with marker i.
  for (int i = 0; i < M::kSpawnPoints; ++i) {
    auto* sp = engine.createObject("characterSpawnPositions" + std::to_string(i));
    sp->transform().setPosition(firstSpawn + pc::Vec3{-M::kLaneSpacing * static_cast<float>(i), 0, 0});
    gp->characterSpawnPositions.push_back(sp);
  }
  gp->cameraObject = rig;
  // Bots use the offline race's AI chickens, while charactersList above holds the networked ones.
  for (auto& n : t.race.aiChickens) gp->botsCharacters.push_back(pc::Prefab{n});
  for (auto* n : kBotNames) gp->characterAINames.emplace_back(n);
  for (auto& c : kNameColours) gp->colorList.push_back(c);
  gp->charactersParentObject = engine.createObject("charactersParentObject");
  gp->raceViewId = match::viewId(match::View::Race);
  gp->bootstrapTimeout = M::kBootstrapTimeout;
  gp->bindDelay = M::kBindDelay;
  gp->botRowStart = firstSpawn;
  // Negative, so that the bots' row extends in the same direction as the human spawn points.
  gp->botRowStep = -M::kLaneSpacing;
  // The seed range and the bot limit come from the match protocol's constants rather than from the
  // scene's tuning, so a change to them belongs there.
  gp->minSeed = match::kSeedMin;
  gp->maxSeed = match::kSeedMax;
  gp->maxBots = match::kOnlineBotsMax;
  gp->placementRate = M::kPlacementRate;
  gp->smoothingDelay = M::kSmoothingDelay;

  auto* uiObj = engine.createObject("UIManager");
  auto* ui = uiObj->addComponent<UIManager>();
  for (int i = 0; i < art::kPlayerCharacters; ++i) ui->playersImage.push_back(art::portrait(i));
  // The HUD has to exist before the countdown is attached, because Connecting is added to the
  // holder object that this call returns.
  pc::GameObject* connectingHolder = buildMultiplayerHud(engine, *ui);
  auto* connecting = connectingHolder->addComponent<Connecting>();
  // The label is taken from the holder's first child, so the HUD must keep it there; with no child
  // the text pointer is simply not set.
  if (connectingHolder->transform().childCount() > 0)
    connecting->connectingText = connectingHolder->transform().getChild(0)->gameObject()->getComponent<pc::Label>();
  connecting->onGameStart = [] {
    // Looks the director up when the countdown fires instead of capturing gp, so a director that
    // has cleared its instance by then is not touched. This flag is also what the "mpStarted"
    // probe reports.
    if (GamePlayMultiplayer::instance) GamePlayMultiplayer::instance->isGameStart = true;
  };
  uiObj->addComponent<GameLeft>();
  buildSceneFader(engine);
  registerMultiplayerProbes(engine);
}

}  // namespace game
