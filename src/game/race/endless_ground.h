#pragma once
// Scenery ground beyond the laid strip: a row of meadow tiles that starts where the last laid
// segment ends and reaches past the fog, moved on whenever the strip grows. It has no
// colliders and no cars: it only keeps the world from ending in the sky, so whatever walks
// beyond the strip stands on ground. Which segments are laid, and when, is the strip's own
// business; this only follows it.
#include <string>
#include <vector>

#include "engine/object.h"

namespace game {

class EndlessGround final : public pc::Behaviour {
 public:
  // The strip's container: its last child is the segment laid last, child 1 of which is
  // where the next segment would go.
  pc::GameObject* stripParent = nullptr;
  std::vector<pc::GameObject*> tiles;  // laid one after another from the strip's end
  float tileDepth = 40.f;

  // Moves the tiles to the strip's current end (done every frame the strip has grown).
  void follow();
  // Where the scenery begins: the end of the laid strip.
  pc::Vec3 stripEnd() const;

  void start() override { follow(); }
  void lateUpdate() override;
  std::string typeName() const override { return "EndlessGround"; }

 private:
  int seenSegments_ = -1;
};

}  // namespace game
