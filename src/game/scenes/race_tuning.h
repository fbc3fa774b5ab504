#pragma once
// Every tuning value of the offline race scene, in one place. The race's components read
// these only through the fields the scene builder sets.
#include "engine/math.h"
#include "game/art/mesh_names.h"

namespace game::race_tuning {

// ---- the player's chicken ----
// Walking speed. A boosted physics step (6 x 1.25 x 0.02 = 0.15) stays inside the 0.2
// window, so a return walk always comes to rest on its point.
inline constexpr float kMovementSpeed = 6.f;
inline constexpr pc::Vec3 kPlayerStart{0.f, 0.f, -6.f};
inline constexpr pc::Vec3 kPlayerTriggerSize{0.8f, 1.f, 0.8f};
inline constexpr float kCrownHeight = 1.7f;

// ---- camera rig: behind and above the chicken, looking ahead of it ----
inline constexpr pc::Vec3 kCameraOffset{0.f, 9.f, 7.5f};
inline constexpr pc::Vec3 kCameraAimAhead{0.f, 0.f, -5.f};
inline constexpr float kCameraFov = 55.f;
inline constexpr float kCameraSwayLength = 0.6f;  // seconds of each camera sway state

// ---- the AI field: two rows on the start ground ----
inline constexpr pc::Vec3 kRightRowStart{108.25f, 0.f, -4.f};
inline constexpr pc::Vec3 kLeftRowStart{-105.5f, 0.f, -8.f};
inline constexpr pc::Vec3 kAiBodySize{0.8f, 1.f, 0.8f};
inline constexpr pc::Vec3 kAiTriggerSize{0.7f, 0.9f, 0.7f};
inline constexpr float kNameHeight = 2.1f;

// ---- strip ----
// Trigger volumes only need to cover the player's path (x = 0); narrow ones keep the physics
// broad phase small with ninety-odd segments laid.
inline constexpr float kTriggerWidth = 6.f;
inline constexpr float kLaneMarkerX = 110.f;  // cars appear at the strip's edge
// Road templates: lane counts, one template each (OneLane .. SixLane).
inline constexpr int kRoadLanes[5] = {1, 2, 3, 5, 6};

// ---- cars ----
// Look-ahead: warns a chicken about 0.4 s before a car at top speed reaches it.
inline constexpr int kRayCastLength = 20;
inline constexpr float kCarHeight = 1.4f;
inline constexpr float kCarDepth = 1.6f;  // along z; a lane is 2.5 deep
inline constexpr float kCarSoundVolume = 0.35f;

// ---- pickups and effects ----
inline constexpr float kPickupRadius = 0.5f;
inline constexpr float kEffectSeconds = 1.2f;
inline constexpr float kBlastSeconds = 1.5f;
inline constexpr float kCoinPopupSeconds = 1.f;
inline constexpr float kDiedEntrySeconds = 3.f;
inline constexpr float kDiedEntrySpacing = 60.f;
inline constexpr int kDiedEntryRows = 8;
inline constexpr float kShieldBubbleScale = 1.3f;

// ---- screens ----
inline constexpr float kGaugeStep = 0.004f;  // the revive gauge drains in 250 drawn frames
inline constexpr float kFillAnimationSeconds = 10.f;  // power-up gauges drain over the boost

}  // namespace game::race_tuning
