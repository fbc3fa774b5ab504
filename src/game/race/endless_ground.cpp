/*
 * Lays the tiles in a row toward lower z from the strip's end, again whenever lateUpdate finds a
 * changed child count.
 */
#include "game/race/endless_ground.h"

namespace game {

pc::Vec3 EndlessGround::stripEnd() const {
  if (!stripParent) return {};
  pc::Transform& strip = stripParent->transform();
  if (strip.childCount() == 0) return strip.position();
  pc::Transform* last = strip.getChild(strip.childCount() - 1);
  pc::Transform* anchor = last->childCount() > 1 ? last->getChild(1) : last;
  return anchor->position();
}

void EndlessGround::follow() {
  if (!stripParent) return;
  seenSegments_ = stripParent->transform().childCount();
  pc::Vec3 at = stripEnd();
  // With the strip's end at z -100 and a depth of 40, tiles go to -100, -140 and -180.
  for (pc::GameObject* tile : tiles) {
    tile->transform().setPosition(at);
    at.z -= tileDepth;
  }
}

void EndlessGround::lateUpdate() {
  if (stripParent && stripParent->transform().childCount() != seenSegments_) follow();
}

}  // namespace game
