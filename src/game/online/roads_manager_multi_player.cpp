/*
 * Extends the strip by chaining segments end to end. One coroutine calls spawnRoadAndGreenBelt()
 * and then waits; each call hangs a green belt on the last segment's anchor and a road on that
 * belt's anchor. Both become children of the strip, so the road just laid is where the next call
 * continues. Separate cursors cycle through the belt and road templates, and the traffic side
 * flips with each pair.
 */
#include "game/online/roads_manager_multi_player.h"

#include "game/online/road_controller_multiplayer.h"

namespace game {

RoadsManagerMultiPlayer* RoadsManagerMultiPlayer::instance = nullptr;

void RoadsManagerMultiPlayer::awake() {
  // A second live manager removes its own game object and leaves the first in charge; an instance
  // that is no longer alive is simply replaced.
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
}

void RoadsManagerMultiPlayer::onDestroy() {
  // A duplicate destroyed by awake() also gets here and must not clear the survivor's pointer.
  if (instance == this) instance = nullptr;
}

void RoadsManagerMultiPlayer::start() {
  roadScenerioNumber = tempRoadNumber = tempGreenBeltNumber = 0;
  // Zero when nothing is configured, which makes every laying call return early and keeps the
  // modulo on the road cursor valid.
  numberOfRoads = roadsTypeList.empty() ? 0 : static_cast<int>(roadsTypeList[0].roadSpawnScenerio.size());
  carFromRight = false;
  startCoroutine("layingRoutine", layingRoutine());
}

pc::Routine RoadsManagerMultiPlayer::layingRoutine() {
  for (;;) {
    spawnRoadAndGreenBelt();
    co_await pc::waitForSeconds(layInterval);
  }
}

void RoadsManagerMultiPlayer::spawnRoadAndGreenBelt() {
  if (!roadAndGreenBeltParentObject || greenBeltObjects.empty() || numberOfRoads == 0) return;
  pc::Transform& strip = roadAndGreenBeltParentObject->transform();
  // A segment's second child marks where the next one attaches; a segment with fewer than two
  // children serves as its own anchor, and null stays null.
  auto anchorOf = [](pc::Transform* seg) { return seg && seg->childCount() > 1 ? seg->getChild(1) : seg; };
  pc::Transform* anchor = anchorOf(strip.getChild(strip.childCount() - 1));
  if (!anchor) return;
  tempObject = anchor->gameObject();

  tempGreenBeltObject =
      engine().instantiate(greenBeltObjects[static_cast<size_t>(tempGreenBeltNumber)], anchor->position(), {}, &strip);
  tempGreenBeltNumber = (tempGreenBeltNumber + 1) % static_cast<int>(greenBeltObjects.size());
  if (!tempGreenBeltObject) return;
  if (isPowerupAvailable) {
    randomPower = engine().random().range(0, 1);
    if (pc::Transform* holder = tempGreenBeltObject->transform().getChild(2))
      for (int i = 0; i < 4 && i < holder->childCount(); ++i)
        engine().instantiate(randomPower == 1 ? speedPowerupObject : coinObject, holder->getChild(i)->position());
  }

  // The road attaches to the belt laid just above, so the belt has to come first.
  anchor = anchorOf(&tempGreenBeltObject->transform());
  tempObject = anchor->gameObject();
  const auto& roads = roadsTypeList[static_cast<size_t>(roadScenerioNumber)].roadSpawnScenerio;
  tempRoadObject = engine().instantiate(roads[static_cast<size_t>(tempRoadNumber)], anchor->position(), {}, &strip);
  tempRoadNumber = (tempRoadNumber + 1) % numberOfRoads;
  if (tempRoadObject)
    if (auto* rc = tempRoadObject->getComponent<RoadControllerMultiplayer>())
      rc->roadSide =
          carFromRight ? RoadControllerMultiplayer::RoadSide::right : RoadControllerMultiplayer::RoadSide::left;
  // Starting from false, the first road gets left, the second right, and so on.
  carFromRight = !carFromRight;
  ++pairsLaid_;
}

}  // namespace game
