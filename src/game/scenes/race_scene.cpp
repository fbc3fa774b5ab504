// The offline race scene (scene 1): the strip with its generator, ten player chickens, the
// camera rig, the director with the AI field's anchors, and the screens.
#include "engine/components.h"
#include "game/art/mesh_names.h"
#include "game/race/endless_ground.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "game/race/roads_manager.h"
#include "game/race/rotate_crown.h"
#include "game/scenes/race_hud.h"
#include "game/scenes/race_probes.h"
#include "game/scenes/race_templates.h"
#include "game/scenes/race_tuning.h"
#include "game/scenes/scenery.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_tags.h"

namespace game {

namespace T = race_tuning;

namespace {

// Copied whole into the director by a loop over the array's own bounds, so names can be added or
// removed without changing a count.
const char* const kAINames[] = {
    "Pecky",   "Clucky",   "Nugget",  "Feathers", "Drumstick", "Henrietta", "Rocky",  "Goldie",  "Sunny",   "Pepper",
    "Biscuit", "Omelette", "Waffles", "Noodle",   "Popcorn",   "Coco",      "Maple",  "Ziggy",   "Blaze",   "Turbo",
    "Dash",    "Bolt",     "Rusty",   "Daisy",    "Tofu",      "Mochi",     "Sprout", "Crispy",  "Buttons", "Ginger",
    "Hopper",  "Speedy",   "Chirp",   "Puff",     "Kiwi",      "Mango",     "Bean",   "Pickles", "Zoom",    "Bubbles"};
const pc::Color kNameColours[] = {pc::Color::hex(0xffffff), pc::Color::hex(0xffe066), pc::Color::hex(0x8ce99a),
                                  pc::Color::hex(0x74c0fc), pc::Color::hex(0xffa8a8), pc::Color::hex(0xe599f7),
                                  pc::Color::hex(0xffc078)};

// Builds one playable chicken with its crowns, trail and shield bubble already attached but
// switched off. The chicken itself is returned inactive as well: every character is placed on the
// same start point, so several active at once would stand inside each other.
pc::GameObject* buildPlayerChicken(pc::Engine& e, int character, const RaceTemplates& t, pc::Animator* cameraAnimator) {
  auto* root = e.createObject("playersObject" + std::to_string(character));
  root->setTag(GameTags::player);
  root->transform().setPosition(T::kPlayerStart);
  // The strip grows towards -z; the half turn points the chicken's local +z down it.
  root->transform().setRotation(pc::Quat::euler(0, 180, 0));
  root->addComponent<pc::MeshRenderer>()->mesh = art::playerChicken(character);
  root->addComponent<pc::Rigidbody>();
  auto* col = root->addComponent<pc::BoxCollider>();
  col->size = T::kPlayerTriggerSize;
  // Raised by half its height so that the trigger stands on the ground: a box 1 high reaches from
  // 0 to 1 rather than from -0.5 to 0.5.
  col->center = {0, T::kPlayerTriggerSize.y / 2, 0};
  col->isTrigger = true;
  auto* anim = root->addComponent<pc::Animator>();
  anim->defaultState = art::anim::kIdle;
  auto* p = root->addComponent<Player>();
  p->tuning = T::kPlayer;
  p->movementSpeed = T::kMovementSpeed;
  // Starts the countdown full, from the same value as the tuning (15 seconds), so the two agree
  // before the first step.
  p->countDownTimer = T::kPlayer.idleSeconds;
  p->playerAnim = anim;
  p->cameraAnimator = cameraAnimator;
  p->particles = pc::Prefab{t.speedBurst};
  p->blastParticleObject = pc::Prefab{t.blast};

  auto* ranks = e.createObject("crownsListObject", &root->transform());
  // Only this holder is handed to the Player, so a rank crown can be reached just through its
  // child index. Keep crown i as child i, and add nothing else under the holder ahead of them.
  ranks->transform().setLocalPosition({0, T::kCrownHeight, 0});
  for (int i = 0; i < 7; ++i) {
    auto* c = e.createObject("rankCrown" + std::to_string(i), &ranks->transform());
    c->addComponent<pc::MeshRenderer>()->mesh = art::rankCrown(i);
    c->addComponent<RotateCrown>();
    c->setActive(false);
  }
  p->crownsListObject = ranks;
  auto* places = e.createObject("crownsObject", &root->transform());
  // Sits 0.6 above the rank crowns, at 1.7 + 0.6 = 2.3, so the two sets do not share a spot. These
  // three are also listed in `crownsObject`, in index order.
  places->transform().setLocalPosition({0, T::kCrownHeight + 0.6f, 0});
  for (int i = 0; i < 3; ++i) {
    auto* c = e.createObject("crownsObject" + std::to_string(i), &places->transform());
    c->addComponent<pc::MeshRenderer>()->mesh = art::placeCrown(i);
    c->addComponent<RotateCrown>();
    c->setActive(false);
    p->crownsObject.push_back(c);
  }
  p->speedPowerupObject = e.createObject("speedPowerupObject", &root->transform());
  auto* trail = p->speedPowerupObject->addComponent<pc::ParticleSystem>();
  trail->effect = art::fx::kSpeedBurst;
  // The effect loops, so it has no end of its own; the object's active flag decides whether it
  // shows. The shield bubble below works the same way.
  trail->loop = true;
  p->speedPowerupObject->setActive(false);
  p->shieldParticleObject = e.createObject("shieldParticleObject", &root->transform());
  p->shieldParticleObject->transform().setLocalPosition({0, 0.6f, 0});
  p->shieldParticleObject->transform().setLocalScale(pc::Vec3::one() * T::kShieldBubbleScale);
  p->shieldParticleObject->addComponent<pc::MeshRenderer>()->mesh = art::kShieldBubble;
  auto* bubble = p->shieldParticleObject->addComponent<pc::ParticleSystem>();
  bubble->effect = art::fx::kShieldBubble;
  bubble->loop = true;
  p->shieldParticleObject->setActive(false);
  // Done last, when all the children exist. They keep their own inactive flags, so activating the
  // root alone does not bring up crowns, trail or bubble.
  root->setActive(false);
  return root;
}

}  // namespace

void buildRaceScene(pc::Engine& engine) {
  // Comes first because the returned names fill every prefab field below.
  RaceTemplates t = registerRaceTemplates(engine);

  // Camera rig: the director parents it to the chosen chicken; it sways at every new belt.
  auto* rig = engine.createObject("cameraObject");
  rig->setTag(GameTags::camera);
  // Works out as (0, 0, -6) + (0, 9, 7.5) = (0, 9, 1.5). The camera is a child without an offset
  // of its own, so moving the rig moves the view.
  rig->transform().setPosition(T::kPlayerStart + T::kCameraOffset);
  auto* rigAnim = rig->addComponent<pc::Animator>();
  rigAnim->stateLengths[art::anim::kCameraAnimation] = T::kCameraSwayLength;
  rigAnim->stateLengths[art::anim::kCameraAnimationBack] = T::kCameraSwayLength;
  auto* camObj = engine.createObject("Main Camera", &rig->transform());
  camObj->setTag(kMainCameraTag);
  auto* cam = camObj->addComponent<pc::Camera>();
  cam->fieldOfView = T::kCameraFov;
  // Aims at (0, 0, -11), which is 12.5 ahead of the camera and 9 below it: a downward tilt of
  // about 36 degrees.
  camObj->transform().lookAt(T::kPlayerStart + T::kCameraAimAhead);

  // The strip: the start ground first; the generator lays everything after it.
  auto* strip = engine.createObject("roadAndGreenBeltParentObject");
  auto* ground = engine.createObject("StartGround", &strip->transform());
  ground->transform().setPosition({0, 0, 0});
  ground->addComponent<pc::MeshRenderer>()->mesh = art::kStartGround;
  // An empty object that holds the place of child 0, so the anchor after it becomes child 1, as in
  // every laid segment. Removing it would shift the anchor's index.
  engine.createObject("Ground", &ground->transform());
  auto* firstAnchor = engine.createObject("Anchor", &ground->transform());
  // The start ground reaches from z = 0 to minus its depth, so the first laid segment begins
  // exactly at its far edge.
  firstAnchor->transform().setLocalPosition({0, 0, -art::kStartGroundDepth});
  // Meadow beyond the strip's end, on to the fog (scenery: no colliders, no cars).
  buildEndlessGround(engine, strip);
  auto* carParent = engine.createObject("CarParent");
  carParent->setTag(GameTags::carParent);

  auto* rmObj = engine.createObject("RoadsManager");
  auto* rm = rmObj->addComponent<RoadsManager>();
  // The order is kept from the templates: index 0 is the one-lane road and index 4 the six-lane
  // one, in step with the RoadType values.
  for (auto& n : t.roads) rm->roadsObjects.push_back(pc::Prefab{n});
  for (auto& n : t.greenBelts) rm->greenBeltObjects.push_back(pc::Prefab{n});
  rm->roadAndGreenBeltParentObject = strip;
  rm->coinObject = pc::Prefab{t.coin};
  rm->speedPowerupObject = pc::Prefab{t.speedPickup};
  rm->shieldObject = pc::Prefab{t.shieldPickup};

  auto* gpObj = engine.createObject("GamePlay");
  auto* gp = gpObj->addComponent<GamePlay>();
  gp->tuning = T::kDirector;
  gp->aiRowSpacing = T::kAiRowSpacing;
  gp->powerupClockSeconds = T::kPowerupClockSeconds;
  // Chicken and portrait are pushed together, so one character index serves both lists. All the
  // chickens share the one camera animator.
  for (int i = 0; i < art::kPlayerCharacters; ++i) {
    gp->playersObject.push_back(buildPlayerChicken(engine, i, t, rigAnim));
    gp->playersImage.push_back(art::portrait(i));
  }
  for (auto& n : t.aiChickens) gp->charactersAIObjects.push_back(pc::Prefab{n});
  gp->rightAICharacterObject = engine.createObject("rightAICharacterObject");
  // The row anchors lie far out on either side, at x = 108.25 and x = -105.5; neighbours in a row
  // are `aiRowSpacing` (4.5) apart along x.
  gp->rightAICharacterObject->transform().setPosition(T::kRightRowStart);
  gp->leftAICharacterObject = engine.createObject("leftAICharacterObject");
  gp->leftAICharacterObject->transform().setPosition(T::kLeftRowStart);
  gp->charactersParentObject = engine.createObject("charactersParentObject");
  for (auto& c : kNameColours) gp->colorList.push_back(c);
  for (auto* n : kAINames) gp->characterAINames.emplace_back(n);
  gp->cameraObject = rig;
  gp->diedPlayerObject = pc::Prefab{t.diedEntry};
  // The screens are wired to this director, so it has to exist by now, and its character and
  // portrait lists are already filled.
  buildRaceHud(engine, *gp);
  buildSceneFader(engine);
  registerRaceProbes(engine);
}

}  // namespace game
