#pragma once
// Every tuning value of the online race scene ("GamePlayMultiplayer"), in one place. The race's
// components read these only through the fields the scene builder sets.
#include "engine/math.h"

namespace game::multiplayer_tuning {

// ---- the field: humans at x = 0, -6, ...; the bots on in the same row ----
inline constexpr float kLaneSpacing = 6.f;  // between two chickens of the start row
inline constexpr float kRowZ = -6.f;        // the start row, on the start ground
inline constexpr int kSpawnPoints = 4;      // human spawn points (and landing markers per belt)

// ---- the bootstrap ----
inline constexpr float kBootstrapTimeout = 10.f;  // seconds without progress before going on without the missing
inline constexpr float kBindDelay = 1.f;

// ---- the placement stream of the human chickens ----
// 20 updates a second with remote copies shown 0.15 s behind the newest one: three updates of
// slack, enough to ride over a lost or late one at 100 +- 30 ms, and a chicken walking 6 units
// a second moves 0.3 units between two updates, which the interpolation hides.
inline constexpr double kPlacementRate = 20;
inline constexpr double kSmoothingDelay = 0.15;

// ---- the chicken ----
inline constexpr float kMovementSpeed = 6.f;  // boosted 6 x 1.5 x 0.02 = 0.18 per step, inside the 0.2 window
inline constexpr pc::Vec3 kTriggerSize{0.8f, 1.f, 0.8f};
inline constexpr float kCrownHeight = 1.7f;
inline constexpr float kNameHeight = 2.1f;
// A human chicken's place crown spins above its rank crown; its name sits clear above both
// (the biggest place crown stands 0.5 tall; the name's glyphs are 0.4 high).
inline constexpr float kPlaceCrownHeight = kCrownHeight + 0.6f;
inline constexpr float kHumanNameHeight = kPlaceCrownHeight + 0.7f;
// The camera anchor (child 2) in the chicken's own frame: the chicken faces -z in the world,
// so this is behind and above it.
inline constexpr pc::Vec3 kCameraAnchor{0.f, 9.f, -7.5f};
inline constexpr pc::Vec3 kCameraAimAhead{0.f, 0.f, -5.f};
inline constexpr float kCameraFov = 55.f;
inline constexpr float kCameraSwayLength = 0.6f;

// ---- the world ----
inline constexpr float kLayInterval = 4.f;
inline constexpr float kTriggerWidth = 30.f;  // covers every human lane (x = 0 .. -18)
inline constexpr float kLaneMarkerX = 110.f;
// Road templates by lane count (OneLane .. SixLane) and the laying order of the strip.
inline constexpr int kRoadLanes[5] = {1, 2, 3, 5, 6};
inline constexpr int kRoadOrder[] = {1, 0, 2, 1, 3, 0, 2, 4, 1, 2, 0, 3};
inline constexpr int kBeltOrder[] = {0, 1, 2, 3};
// Each road's car order, by road type: indexes of the car templates.
inline constexpr int kCarOrderNarrow[] = {0, 1, 0, 2, 1};
inline constexpr int kCarOrderWide[] = {0, 3, 1, 2, 0, 1, 3, 2};

}  // namespace game::multiplayer_tuning
