// Templates of the offline race scene. Layout contracts the race relies on:
//   every segment: child 1 is the anchor where the next segment starts;
//   green belt: a direct child carries the "GreenBelt" trigger, child 2 holds the landing
//     marker (child 0, with PlayerPosition);
//   road: RoadController on the root, lane markers for both sides;
//   AI chicken: root tagged "NPCCharacter" with a solid collider, child 0 tagged "characterAI"
//     with the trigger, child 1 the crown holder, child 0 of child 0 of child 2 the name label.
#include "game/scenes/race_templates.h"

#include "engine/audio.h"
#include "engine/components.h"
#include "engine/ui.h"
#include "game/art/mesh_names.h"
#include "game/art/sound_library.h"
#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/coins.h"
#include "game/race/destroy_object.h"
#include "game/race/get_camera.h"
#include "game/race/lookat.h"
#include "game/race/player_position.h"
#include "game/race/road_controller.h"
#include "game/race/rotate.h"
#include "game/scenes/template_parts.h"
#include "game/scenes/race_tuning.h"
#include "game/shell/game_tags.h"

namespace game {

namespace T = race_tuning;

namespace {

using parts::box;
using parts::child;
using parts::mesh;

// The particles and the removal timer get the same length, so the object is not timed to go before
// its effect has run, nor to linger after it.
pc::GameObject* effect(pc::Engine& e, const std::string& name, const char* fx, float seconds) {
  auto* g = e.createObject(name);
  auto* ps = g->addComponent<pc::ParticleSystem>();
  ps->effect = fx;
  ps->duration = seconds;
  g->addComponent<DestroyObject>()->timer = seconds;
  return g;
}

// The builder runs later, whenever a belt is created, so it holds its own copy of `variant` and no
// reference to this call's arguments.
void registerGreenBelt(pc::Engine& engine, const std::string& name, int variant) {
  engine.registerTemplate(name, [variant](pc::Engine& e) {
    auto* root = e.createObject("GreenBelt");
    mesh(root, art::greenBelt(variant));
    auto* trig = child(e, root, "GreenBeltTrigger");
    trig->setTag(GameTags::greenBelt);
    // A segment extends from its origin towards -z, so the box is centred half a depth back and
    // covers the belt from edge to edge. Across, it spans only x = -3 to 3, around the player's
    // path.
    box(trig, {T::kTriggerWidth, 1.f, art::kGreenBeltDepth}, {0, 0.5f, -art::kGreenBeltDepth / 2}, true);
    // Lies on the far edge, so the next segment starts with neither gap nor overlap. It has to be
    // created second: creation order sets the child index.
    child(e, root, "Anchor", {0, 0, -art::kGreenBeltDepth});
    auto* holder = child(e, root, "PlayerPositions");
    auto* marker = child(e, holder, "LandingMarker", {0, 0, art::kLandingMarkerZ});
    marker->addComponent<PlayerPosition>();
    mesh(marker, art::kLandingMarker);
    return root;
  });
}

void registerRoad(pc::Engine& engine, const std::string& name, int lanes, RoadController::RoadType type,
                  std::vector<std::string> cars) {
  // `cars` is copied into the builder because the caller's lists are locals that are gone by the
  // time a road is laid.
  engine.registerTemplate(name, [lanes, type, cars](pc::Engine& e) {
    float depth = art::roadDepth(lanes);
    auto* root = e.createObject("Road");
    mesh(root, art::road(lanes));
    // Created before the anchor so that the anchor becomes child 1. The volume covers the full
    // depth of the road, so it meets the belt triggers at both edges.
    auto* vol = child(e, root, "RoadVolume");
    vol->setTag(GameTags::road);
    box(vol, {T::kTriggerWidth, 1.f, depth}, {0, 0.5f, -depth / 2}, true);
    child(e, root, "Anchor", {0, 0, -depth});
    auto* rc = root->addComponent<RoadController>();
    rc->tuning = T::kRoad;
    rc->roadType = type;
    for (const auto& c : cars) rc->carsObject.push_back(pc::Prefab{c});
    // Right-hand roads send their cars from the -x edge towards +x, left-hand ones the other way.
    auto* right = child(e, root, "RightCarPositions");
    auto* left = child(e, root, "LeftCarPositions");
    // Both sides get a marker for every lane at the same z, so index i means the same lane in
    // either list. Only x differs: -110 for the right-hand list, 110 for the left-hand one.
    for (int i = 0; i < lanes; ++i) {
      float z = art::laneCenterZ(i);
      rc->rightCarPositionsObject.push_back(child(e, right, "Lane" + std::to_string(i), {-T::kLaneMarkerX, 0, z}));
      rc->leftCarPositionsObject.push_back(child(e, left, "Lane" + std::to_string(i), {T::kLaneMarkerX, 0, z}));
    }
    return root;
  });
}

// `kind` picks the model, the collider length and the engine sound. The sound index wraps round:
// with three clips, say, kind 3 would share clip 0. So a new car kind needs a length in
// `kCarLength` but no clip of its own.
void registerCar(pc::Engine& engine, const std::string& name, int kind) {
  // Resolved once: a car is built several times a second.
  pc::ClipPtr engineSound = soundLibrary(engine).clip(clips::carEngine(kind % clips::kCarEngineCount));
  std::string model = art::car(kind);
  engine.registerTemplate(name, [kind, engineSound, model](pc::Engine& e) {
    auto* root = e.createObject("Car");
    root->setTag(GameTags::car);
    root->addComponent<pc::Rigidbody>();
    // The long side lies along x, the driving direction. The centre is at half the height (0.7),
    // which puts the underside on the road.
    box(root, {art::kCarLength[kind], T::kCarHeight, T::kCarDepth}, {0, T::kCarHeight / 2, 0}, true);
    // The model faces +x; the car drives along its own -x, so the model is turned round.
    auto* body = child(e, root, "Body");
    // Only the child is turned. Turning the root instead would also reverse the -x axis the car
    // drives along.
    body->transform().setLocalRotation(pc::Quat::euler(0, 180, 0));
    mesh(body, model);
    auto* src = root->addComponent<pc::AudioSource>();
    src->clip = engineSound;
    src->loop = true;
    src->setVolume(T::kCarSoundVolume);
    auto* ai = root->addComponent<CarAI>();
    ai->tuning = T::kCar;
    ai->rayCastLength = T::kRayCastLength;
    ai->audioSource = src;
    return root;
  });
}

// The builder copies the mesh and sparkle names but keeps `tag` as a bare pointer, so the tag text
// must live as long as the template: pass a constant, not the buffer of a temporary string.
void registerPickup(pc::Engine& engine, const std::string& name, const char* tag, const std::string& meshName,
                    const std::string& sparkle, bool coin) {
  engine.registerTemplate(name, [=](pc::Engine& e) {
    auto* root = e.createObject(name);
    root->setTag(tag);
    auto* sc = root->addComponent<pc::SphereCollider>();
    sc->radius = T::kPickupRadius;
    sc->isTrigger = true;
    mesh(root, meshName);
    // The sparkle is held by template name, so the name passed in must match one registered for an
    // effect.
    root->addComponent<Rotate>()->particlesObject = pc::Prefab{sparkle};
    // Coins get this extra component; the power-ups are otherwise built alike and differ by tag,
    // mesh and sparkle.
    if (coin) root->addComponent<Coins>();
    return root;
  });
}

void registerAiChicken(pc::Engine& engine, const std::string& name, int look) {
  engine.registerTemplate(name, [look](pc::Engine& e) {
    auto* root = e.createObject("AIChicken");
    root->setTag(GameTags::NPCCharacter);
    // The solid body is slightly larger than the trigger below: 0.8 x 1 x 0.8 against 0.7 x 0.9 x
    // 0.7. Both stand on the ground, so the trigger lies wholly inside the body.
    box(root, T::kAiBodySize, {0, T::kAiBodySize.y / 2, 0}, false);
    mesh(root, art::aiChicken(look));
    auto* anim = root->addComponent<pc::Animator>();
    anim->defaultState = art::anim::kIdle;
    auto* trig = child(e, root, "characterAI");
    trig->setTag(GameTags::characterAI);
    box(trig, T::kAiTriggerSize, {0, T::kAiTriggerSize.y / 2, 0}, true);
    auto* crowns = child(e, root, "crownsListObject", {0, T::kCrownHeight, 0});
    for (int i = 0; i < 7; ++i) {
      auto* c = child(e, crowns, "crown" + std::to_string(i));
      // Children 0 to 2 are the rank crowns and 3 to 6 the decorative ones. The 3 has to agree
      // with `firstAiCrown` in the tuning; change one and the other must follow.
      mesh(c, i < 3 ? art::rankCrown(i) : std::string(art::kDecorativeCrown));
      c->setActive(false);
    }
    // Must stay the third child, with canvas and label nested as its first children, because the
    // name label is reached by child index. Add new parts after it.
    auto* nameHolder = child(e, root, "NameHolder", {0, T::kNameHeight, 0});
    nameHolder->addComponent<Lookat>();
    auto* canvasObj = child(e, nameHolder, "NameCanvas");
    auto* canvas = canvasObj->addComponent<pc::Canvas>();
    canvas->mode = pc::Canvas::Mode::World;
    canvasObj->addComponent<GetCamera>();
    canvasObj->addComponent<pc::UiRect>()->sizeDelta = {300, 60};
    auto* labelObj = child(e, canvasObj, "NameText");
    labelObj->addComponent<pc::UiRect>()->sizeDelta = {300, 60};
    labelObj->addComponent<pc::RichLabel>()->fontSize = 40;
    // Added at the end, when the crown holder it points to exists. `look` gives both the mesh and
    // the character ID, so the two cannot drift apart.
    auto* ai = root->addComponent<CharacterAI>();
    ai->tuning = T::kAiChicken;
    ai->selectedCharacterID = look;
    ai->crownsListObject = crowns;
    return root;
  });
}

void registerDiedEntry(pc::Engine& engine, const std::string& name) {
  engine.registerTemplate(name, [](pc::Engine& e) {
    auto* root = e.createObject("DiedPlayer");
    auto* r = root->addComponent<pc::UiRect>();
    r->sizeDelta = {420, 56};
    auto* icon = child(e, root, "Icon");
    auto* ir = icon->addComponent<pc::UiRect>();
    // Pinned to the middle of the left edge. At 48 high in a 56 high entry, the icon keeps 4 units
    // free above and below.
    ir->anchorMin = ir->anchorMax = {0, 0.5f};
    ir->pivot = {0, 0.5f};
    ir->sizeDelta = {48, 48};
    icon->addComponent<pc::Image>()->sprite = art::sprite::kClose;
    auto* text = child(e, root, "Name");
    auto* tr = text->addComponent<pc::UiRect>();
    tr->anchorMin = {0, 0};
    tr->anchorMax = {1, 1};
    // The label stretches with the entry, less 60: 420 - 60 = 360 wide. With a centred pivot, the
    // shift of 30 makes it run from 60 to 420, leaving 12 units between it and the 48 wide icon.
    tr->sizeDelta = {-60, 0};
    tr->anchoredPosition = {30, 0};
    auto* l = text->addComponent<pc::Label>();
    l->fontSize = 30;
    l->align = pc::TextAlign::Left;
    root->addComponent<DestroyObject>()->timer = T::kDiedEntrySeconds;
    return root;
  });
}

}  // namespace

// Cars are registered before roads because the road lists are made from their names. Each name is
// stored in the result first and then used for registration, so the returned names and the
// registered ones are the same strings.
RaceTemplates registerRaceTemplates(pc::Engine& engine) {
  RaceTemplates t;
  for (int i = 0; i < art::kGreenBeltVariants; ++i) {
    t.greenBelts.push_back("GreenBelt" + std::to_string(i));
    registerGreenBelt(engine, t.greenBelts.back(), i);
  }
  for (int i = 0; i < art::kCarKinds; ++i) {
    t.cars.push_back("Car" + std::to_string(i));
    registerCar(engine, t.cars.back(), i);
  }
  // Narrow roads carry the small cars; the wide ones every kind, trucks included.
  const std::vector<std::string> small{t.cars[0], t.cars[1]};
  // Indexes the first three car names without a check, so `kCarKinds` must be at least 3.
  const std::vector<std::string> mixed{t.cars[0], t.cars[1], t.cars[2]};
  const std::vector<std::string>& all = t.cars;
  // One list per entry of `kRoadLanes`, in the same order. The pointers are used only inside this
  // function; registerRoad takes its own copy of the list.
  const std::vector<std::string>* carLists[5] = {&small, &mixed, &mixed, &all, &all};
  for (int i = 0; i < 5; ++i) {
    // The index ties lane count, road type and car list together. For i = 3 the lanes are 5, the
    // name is "Road5Lane", the type is value 3 and every car may appear. Reordering one of them
    // means reordering the others, RoadType included.
    int lanes = T::kRoadLanes[i];
    t.roads.push_back("Road" + std::to_string(lanes) + "Lane");
    registerRoad(engine, t.roads.back(), lanes, static_cast<RoadController::RoadType>(i), *carLists[i]);
  }
  for (int i = 0; i < art::kAiLooks; ++i) {
    t.aiChickens.push_back("AIChicken" + std::to_string(i));
    registerAiChicken(engine, t.aiChickens.back(), i);
  }
  auto reg = [&engine](const std::string& name, const char* fx, float s) {
    // The inner builder copies name, effect and seconds and uses the engine it is handed, so
    // nothing refers back to this function once it has returned.
    engine.registerTemplate(name, [name, fx, s](pc::Engine& e) { return effect(e, name, fx, s); });
  };
  // The two sparkle names are not part of the result; they are repeated as text in the pickup
  // registrations below and must be spelled the same there.
  reg("CoinSparkle", art::fx::kCoinSparkle, T::kEffectSeconds);
  reg("PickupSparkle", art::fx::kPickupSparkle, T::kEffectSeconds);
  reg("SpeedBurst", art::fx::kSpeedBurst, T::kEffectSeconds);
  reg("Blast", art::fx::kBlast, T::kBlastSeconds);
  t.speedBurst = "SpeedBurst";
  t.blast = "Blast";
  t.coin = "CoinPickup";
  t.speedPickup = "SpeedPickup";
  t.shieldPickup = "ShieldPickup";
  registerPickup(engine, t.coin, GameTags::coin, art::kCoin, "CoinSparkle", true);
  registerPickup(engine, t.speedPickup, GameTags::speedPowerup, art::kSpeedPickup, "PickupSparkle", false);
  registerPickup(engine, t.shieldPickup, GameTags::shield, art::kShieldPickup, "PickupSparkle", false);
  t.diedEntry = "DiedPlayerEntry";
  registerDiedEntry(engine, t.diedEntry);
  return t;
}

}  // namespace game
