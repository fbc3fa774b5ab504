/*
 * Grows the race strip by pairs, a green belt and then a road, each placed on the end marker
 * (child 1) of the segment before it. The strip's last child therefore has to be its far end, and
 * the strip needs one segment in place before start lays the first pair. Each belt gets a coin or
 * a speed pickup, and a shield too when GamePlay has flagged one. Roads take their cars from
 * alternating sides.
 */
#include "game/race/roads_manager.h"

#include <limits>

#include "game/race/game_play.h"
#include "game/race/road_controller.h"

namespace game {

RoadsManager* RoadsManager::instance = nullptr;

void RoadsManager::awake() {
  // A second live manager removes itself before touching instance, and onDestroy clears instance
  // only for its owner, so the duplicate's end leaves the first one registered.
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
}

void RoadsManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void RoadsManager::start() {
  carFromRight = false;
  previousRoadNumber = engine().random().range(0, static_cast<int>(roadsObjects.size()) - 1);
  spawnRoadAndGreenBelt();
}

namespace {
// The landing marker of a green belt: child 0 of its child 2.
pc::GameObject* landingMarker(pc::GameObject* belt) {
  pc::Transform* holder = belt->transform().getChild(2);
  return holder ? holder->getChild(0)->gameObject() : nullptr;
}
}  // namespace

void RoadsManager::spawnRoadAndGreenBelt() {
  pc::Transform& strip = roadAndGreenBeltParentObject->transform();
  pc::Transform* last = strip.getChild(strip.childCount() - 1);
  tempObject = last->getChild(1)->gameObject();

  int belt = engine().random().range(0, static_cast<int>(greenBeltObjects.size()) - 1);
  tempGreenBeltObject =
      engine().instantiate(greenBeltObjects[static_cast<size_t>(belt)], tempObject->transform().position(), {}, &strip);
  // Pickups are created without the strip as parent, so they can't become its last child, from
  // which the next pair is placed.
  spawnPowerObject(tempGreenBeltObject);
  GamePlay* gp = GamePlay::instance;
  if (gp && gp->isPowerupAvailable) {
    // Clearing the flag spends it: one shield for each time it is set.
    gp->isPowerupAvailable = false;
    spawnShieldPowerObject(tempGreenBeltObject);
  }

  tempObject = tempGreenBeltObject->transform().getChild(1)->gameObject();
  int road = getRandomRoadNumber();
  // From here tempGreenBeltObject holds the road, so the belt's pickups and end marker must be
  // dealt with before this.
  tempGreenBeltObject =
      engine().instantiate(roadsObjects[static_cast<size_t>(road)], tempObject->transform().position(), {}, &strip);
  if (auto* rc = tempGreenBeltObject->getComponent<RoadController>())
    rc->roadSide = carFromRight ? RoadController::RoadSide::right : RoadController::RoadSide::left;
  carFromRight = !carFromRight;
  ++roadsLaid_;
}

// Finds the marker the next belt will be placed on, checking each step so that it can be asked
// while the strip is still empty.
float RoadsManager::stripEndZ() const {
  if (!roadAndGreenBeltParentObject) return std::numeric_limits<float>::infinity();
  pc::Transform& strip = roadAndGreenBeltParentObject->transform();
  int n = strip.childCount();
  pc::Transform* last = n > 0 ? strip.getChild(n - 1) : nullptr;
  pc::Transform* end = last && last->childCount() > 1 ? last->getChild(1) : nullptr;
  return end ? end->position().z : std::numeric_limits<float>::infinity();
}

void RoadsManager::spawnPowerObject(pc::GameObject* tempPowerObject) {
  // Of the draws 0, 1 and 2 only 2 gives the speed pickup; the other two give a coin.
  randomPower = engine().random().range(0, 2);
  pc::Vec3 at = landingMarker(tempPowerObject)->transform().position();
  engine().instantiate(randomPower == 2 ? speedPowerupObject : coinObject, at);
}

void RoadsManager::spawnShieldPowerObject(pc::GameObject* tempPowerObject) {
  pc::Vec3 at = landingMarker(tempPowerObject)->transform().position();
  // Shifts the shield 2 to 7 units further along the strip, clear of the pickup on the marker
  // itself: a marker at z = -10 puts it between -12 and -17.
  at.z -= engine().random().range(2.f, 7.f);
  engine().instantiate(shieldObject, at);
}

int RoadsManager::getRandomRoadNumber() {
  int count = static_cast<int>(roadsObjects.size());
  int n;
  // Draws again until the road differs from the last one; with a single road that could never
  // happen, so count > 1 ends the loop.
  do { n = engine().random().range(0, count - 1); } while (n == previousRoadNumber && count > 1);
  previousRoadNumber = n;
  return n;
}

}  // namespace game
