#pragma once
// Every tuning value of the offline race scene, in one place. The race's components read
// these only through the fields the scene builder sets.
#include "engine/math.h"
#include "game/art/mesh_names.h"
#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/game_over_ui.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "game/race/road_controller.h"
#include "game/scenes/scenes.h"

namespace game::race_tuning {

// ---- the player's chicken ----
// Walking speed. A boosted physics step (6 x 1.25 x 0.02 = 0.15) stays inside the 0.2
// window, so a return walk always comes to rest on its point.
inline constexpr float kMovementSpeed = 6.f;
inline constexpr pc::Vec3 kPlayerStart{0.f, 0.f, -6.f};
inline constexpr pc::Vec3 kPlayerTriggerSize{0.8f, 1.f, 0.8f};
inline constexpr float kCrownHeight = 1.7f;
inline constexpr Player::Tuning kPlayer{
    .idleSeconds = 15,  // standing still this long is the idle death
    .warningAt = 5,     // the heartbeat and the dark red glow from this count on
    .enteredWindow = 0.2f,
    .arrival = 0.1f,
    .boostFactor = 1.25f,
    .powerupSeconds = 10.f,
    .flingSeconds = 0.5f,
    .fallSeconds = 0.5f,
    .flingLeftX = 1.5f,
    .flingRightX = -2.75f,
    .lastVoicedCharacter = 8,  // character 9 walks silently
};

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
inline constexpr float kAiRowSpacing = 4.5f;  // between neighbours of a row, along x
inline constexpr CharacterAI::Tuning kAiChicken{
    .firstStep = 7.f,
    .nextStep = 5.f,
    .backOff = 2.5f,
    .backOffSpeedFactor = 1.5f,
    .wanderArrival = 0.1f,
    .speedMin = 4.f,
    .speedMax = 6.f,
    .deathMin = 35,
    .deathMax = 59,
    .crownChance = 9,   // a draw of 0..9
    .crownDraw = 5,     // that wins a crown
    .firstAiCrown = 3,  // crowns from this child on are for AI chickens
};

// ---- the director ----
inline constexpr int kPowerupClockSeconds = 20;  // a power-up becomes available this often
inline constexpr GamePlay::Tuning kDirector{
    .coinMin = 1,
    .coinMax = 49,
    .mediumRoad = 5,
    .hardRoad = 10,
    .showDistanceDelay = 1.f,
    .showDistanceRate = 0.1f,
    .positionPollDelay = 4.f,
    .positionPollRate = 1.f,
    .aiHalfDepth = 1.f,
    .idleDeathPause = 0.5f,
    .crackDelay = 0.2f,
    .carDeathPause = 1.f,
    .resultsRate = 0.1f,
    .winnerSeconds = 1.85f,
    .resultRows = 5,
};

// ---- strip ----
// Scenery tiles beyond the laid strip: 4 x 40 m reach past the fog (95 m from the camera)
// from wherever the strip ends.
inline constexpr int kSceneryTiles = 4;
// Trigger volumes only need to cover the player's path (x = 0); narrow ones keep the physics
// broad phase small with ninety-odd segments laid.
inline constexpr float kTriggerWidth = 6.f;
inline constexpr float kLaneMarkerX = 110.f;  // cars appear at the strip's edge
// Road templates: lane counts, one template each (OneLane .. SixLane).
inline constexpr int kRoadLanes[5] = {1, 2, 3, 5, 6};
// Seconds between cars: one-, two- and three-lane roads by difficulty (easy, medium, hard);
// wider roads draw each interval.
inline constexpr RoadController::Tuning kRoad{
    .interval = {{0.95f, 0.85f, 0.75f}, {0.7f, 0.6f, 0.5f}, {0.6f, 0.5f, 0.4f}},
    .wideMin = 0.2f,
    .wideMax = 0.3f,
    .nextCarLook = 40.f,
    .nextCarHalfLength = 2.2f,  // the longest car (4.4)
};

// ---- cars ----
// The online cars' rays: warn a chicken about 0.4 s before a car at top speed reaches it.
inline constexpr int kRayCastLength = 20;
inline constexpr float kCarHeight = 1.4f;
inline constexpr float kCarDepth = 1.6f;  // along z; a lane is 2.5 deep
inline constexpr float kCarSoundVolume = 0.35f;
inline constexpr CarAI::Tuning kCar{
    .endDistance = 200.f,
    .arrival = 0.1f,
    .rayOffsetZ = 1.5f,
    .multiplayerSpeed = 45.f,
    .speedMin = {43.f, 47.f, 54.f},
    .speedMax = {45.f, 49.f, 56.f},
    // The offline warning: chickens are looked at 150 ahead (about 3 s of driving) and 16 behind
    // the car's band (a six-lane road), held at a band's edge with 0.035 s to go (one or two
    // frames of walking), and a band must stay clear 0.3 s after a chicken crossed it.
    .lookAhead = 150.f,
    .watchBehind = 16.f,
    .chickenHalfSize = kAiTriggerSize.x / 2,
    .sideMargin = 0.f,
    .passMargin = 0.02f,
    .warnLead = 0.035f,
    .clearSeconds = 0.3f,
    .backOff = kAiChicken.backOff,
    .backOffSpeedFactor = kAiChicken.backOffSpeedFactor,
};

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
inline constexpr float kGaugeStep = 0.004f;           // the revive gauge drains in 250 drawn frames
inline constexpr float kFillAnimationSeconds = 10.f;  // power-up gauges drain over the boost
inline constexpr GameOverUI::Tuning kGameOver{
    .completeDelay = 3.f,
    .showAdDelay = 2.f,
    .changeSceneDelay = 4.f,
    .menuScene = kMenuScene,
    .raceScene = kRaceScene,
};

}  // namespace game::race_tuning
