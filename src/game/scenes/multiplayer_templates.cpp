// Layout contracts the online race relies on:
//   chicken: root tagged "Player" with the trigger and PlayerMultiplayer (enabled by the
//     director); child 0 the body, child 1 the rank crowns, child 2 the camera anchor, child 3
//     the name-label holder (child 0 of its child 0 is the label), child 4 the place crowns;
//   green belt: child 0 the "GreenBelt" trigger, child 1 the anchor, child 2 the landing
//     markers (child i for the human of entry i, at x = -6 i);
//   road: RoadControllerMultiplayer on the root, child 1 the anchor, lane markers for both sides.
#include "game/scenes/multiplayer_templates.h"

#include "game/art/mesh_names.h"
#include "engine/components.h"
#include "engine/ui.h"
#include "game/online/player_multiplayer.h"
#include "game/online/road_controller_multiplayer.h"
#include "game/race/get_camera.h"
#include "game/race/lookat.h"
#include "game/race/player_position.h"
#include "game/race/rotate_crown.h"
#include "game/scenes/template_parts.h"
#include "game/scenes/multiplayer_tuning.h"
#include "game/shell/game_tags.h"

namespace game {

namespace M = multiplayer_tuning;

namespace {

using parts::box;
using parts::child;
using parts::mesh;

// Registers a factory: the lambda's body runs for each chicken created, not here, so character is
// captured by value. Children are found by index, so their creation order is part of the contract;
// a new child belongs after the last one, or the later indexes shift.
void registerChicken(pc::Engine& engine, const std::string& name, int character) {
  engine.registerTemplate(name, [character](pc::Engine& e) {
    auto* root = e.createObject("MultiplayerChicken" + std::to_string(character));
    root->setTag(GameTags::player);
    auto* rb = root->addComponent<pc::Rigidbody>();
    rb->isKinematic = true;
    // Raised by half its height so that the box stands on the ground: a height of 1 puts the
    // centre at 0.5 and the box spans 0 to 1.
    box(root, M::kTriggerSize, {0, M::kTriggerSize.y / 2, 0}, true);
    auto* anim = root->addComponent<pc::Animator>();
    anim->defaultState = art::anim::kIdle;
    mesh(child(e, root, "Body"), art::playerChicken(character));
    auto* pm = root->addComponent<PlayerMultiplayer>();
    pm->movementSpeed = M::kMovementSpeed;
    pm->playerAnim = anim;
    pm->setEnabled(false);

    auto* ranks = child(e, root, "crownsListObject", {0, M::kCrownHeight, 0});
    for (int i = 0; i < 7; ++i) {
      auto* c = child(e, ranks, "rankCrown" + std::to_string(i));
      mesh(c, art::rankCrown(i));
      c->addComponent<RotateCrown>();
      // Every crown starts hidden, so a new chicken shows no rank until one is switched on.
      c->setActive(false);
    }
    // The rank crowns are handed over as their parent object, so crown i is child i of it; the
    // place crowns below are listed one by one instead.
    pm->crownsListObject = ranks;
    child(e, root, "CameraAnchor", M::kCameraAnchor);
    // The heights add up from the crowns: rank crown at 1.7, place crown at 2.3, name at 3.0.
    // Raising kCrownHeight therefore lifts all three together.
    auto* nameHolder = child(e, root, "NameHolder", {0, M::kHumanNameHeight, 0});
    nameHolder->addComponent<Lookat>();
    // The canvas must stay the holder's first child and the label the canvas's first child, since
    // the label is reached along that path.
    auto* canvasObj = child(e, nameHolder, "NameCanvas");
    canvasObj->addComponent<pc::Canvas>()->mode = pc::Canvas::Mode::World;
    canvasObj->addComponent<GetCamera>();
    canvasObj->addComponent<pc::UiRect>()->sizeDelta = {300, 60};
    auto* labelObj = child(e, canvasObj, "NameText");
    labelObj->addComponent<pc::UiRect>()->sizeDelta = {300, 60};
    labelObj->addComponent<pc::RichLabel>()->fontSize = 40;
    auto* places = child(e, root, "crownsObject", {0, M::kPlaceCrownHeight, 0});
    for (int i = 0; i < 3; ++i) {
      auto* c = child(e, places, "crownsObject" + std::to_string(i));
      mesh(c, art::placeCrown(i));
      c->addComponent<RotateCrown>();
      c->setActive(false);
      // Pushed in index order, so crownsObject[i] carries the mesh placeCrown(i).
      pm->crownsObject.push_back(c);
    }
    return root;
  });
}

void registerGreenBelt(pc::Engine& engine, const std::string& name, int variant) {
  engine.registerTemplate(name, [variant](pc::Engine& e) {
    auto* root = e.createObject("GreenBelt");
    mesh(root, art::greenBelt(variant));
    auto* trig = child(e, root, "GreenBeltTrigger");
    trig->setTag(GameTags::greenBelt);
    // The middle of the human lanes: -6 x 3 / 2 = -9. A trigger 30 wide then spans x = -24 to 6,
    // which leaves 6 units beyond the outer lanes at 0 and -18.
    float centreX = -M::kLaneSpacing * (M::kSpawnPoints - 1) / 2.f;
    // The belt runs from its origin towards -z, so the box is centred half a depth back and ends
    // exactly at the anchor.
    box(trig, {M::kTriggerWidth, 1.f, art::kGreenBeltDepth}, {centreX, 0.5f, -art::kGreenBeltDepth / 2}, true);
    child(e, root, "Anchor", {0, 0, -art::kGreenBeltDepth});
    auto* holder = child(e, root, "PlayerPositions");
    for (int i = 0; i < M::kSpawnPoints; ++i) {
      // Marker i shares its x with human spawn point i; both come from kLaneSpacing and
      // kSpawnPoints, so change those constants rather than one side.
      auto* marker = child(e, holder, "LandingMarker" + std::to_string(i),
                           {-M::kLaneSpacing * static_cast<float>(i), 0, art::kLandingMarkerZ});
      marker->addComponent<PlayerPosition>();
      mesh(marker, art::kLandingMarker);
    }
    return root;
  });
}

// The car list is taken and captured by value because the factory runs after this function has
// returned, when the caller's lists may be gone.
void registerRoad(pc::Engine& engine, const std::string& name, int lanes, RoadControllerMultiplayer::RoadType type,
                  std::vector<std::string> cars) {
  engine.registerTemplate(name, [lanes, type, cars](pc::Engine& e) {
    float depth = art::roadDepth(lanes);
    auto* root = e.createObject("Road");
    mesh(root, art::road(lanes));
    // Takes child slot 0, which keeps the anchor at child 1, where the layout contract expects it.
    auto* vol = child(e, root, "RoadVolume");
    vol->setTag(GameTags::road);
    child(e, root, "Anchor", {0, 0, -depth});
    auto* rc = root->addComponent<RoadControllerMultiplayer>();
    rc->roadType = type;
    RoadControllerMultiplayer::carsType order;
    for (const auto& c : cars) order.carSpawnScenerios.push_back(pc::Prefab{c});
    // The road gets a single car order, so every instance of this template carries the same
    // sequence.
    rc->carsTypeList.push_back(order);
    auto* right = child(e, root, "RightCarPositions");
    auto* left = child(e, root, "LeftCarPositions");
    for (int i = 0; i < lanes; ++i) {
      float z = art::laneCenterZ(i);
      // Both lists are filled in the same pass, so entry i on either side belongs to lane i and
      // shares its z. Right markers stand at x = -110 and left ones at 110, far outside the
      // chickens' lanes.
      rc->rightCarPositionsObject.push_back(child(e, right, "Lane" + std::to_string(i), {-M::kLaneMarkerX, 0, z}));
      rc->leftCarPositionsObject.push_back(child(e, left, "Lane" + std::to_string(i), {M::kLaneMarkerX, 0, z}));
    }
    return root;
  });
}

}  // namespace

// The offline race's templates are registered first, because the car orders below are built from
// the names in t.race.cars. The returned names are the handles by which the scene refers to the
// templates.
MultiplayerTemplates registerMultiplayerTemplates(pc::Engine& engine) {
  MultiplayerTemplates t;
  t.race = registerRaceTemplates(engine);
  for (int i = 0; i < art::kPlayerCharacters; ++i) {
    t.chickens.push_back("MultiplayerChicken" + std::to_string(i));
    // Position in t.chickens equals the character number, so the order of this loop must not
    // change.
    registerChicken(engine, t.chickens.back(), i);
  }
  for (int i = 0; i < art::kGreenBeltVariants; ++i) {
    t.greenBelts.push_back("MpGreenBelt" + std::to_string(i));
    registerGreenBelt(engine, t.greenBelts.back(), i);
  }
  std::vector<std::string> narrow, wide;
  // The order lists hold indexes into the car templates and may repeat one: 0, 1, 0, 2, 1 makes a
  // sequence of five cars out of three templates.
  for (int c : M::kCarOrderNarrow) narrow.push_back(t.race.cars[static_cast<size_t>(c)]);
  for (int c : M::kCarOrderWide) wide.push_back(t.race.cars[static_cast<size_t>(c)]);
  // i serves both as an index into kRoadLanes and as the RoadType value, so the two must keep the
  // same order. For i = 3 the road has 5 lanes and is named "MpRoad5Lane"; there is no four-lane
  // road.
  for (int i = 0; i < 5; ++i) {
    int lanes = M::kRoadLanes[i];
    t.roads.push_back("MpRoad" + std::to_string(lanes) + "Lane");
    registerRoad(engine, t.roads.back(), lanes, static_cast<RoadControllerMultiplayer::RoadType>(i),
                 i < 3 ? narrow : wide);
  }
  return t;
}

}  // namespace game
