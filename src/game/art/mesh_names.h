#pragma once
// The names of the meshes, sprites and effects the art module builds. Scene builders put these
// on MeshRenderer, Image and ParticleSystem components; the renderer looks them up. A mesh name
// not built is drawn as a plain box.
//
// World layout of the strip meshes: the ground top is y = 0; a segment's origin is on its near
// edge (the chickens' side) at x = 0, and it reaches kStripHalfWidth to each side along x and
// its depth towards -z, so its anchor (where the next segment goes) sits at z = -depth.
#include <string>

namespace art {

// Player characters 0..9 and the AI chicken looks 0..(kAiLooks - 1).
constexpr int kPlayerCharacters = 10;
inline std::string playerChicken(int i) { return "chicken_player_" + std::to_string(i); }
constexpr int kAiLooks = 6;
inline std::string aiChicken(int i) { return "chicken_ai_" + std::to_string(i); }

// Cars 0..(kCarKinds - 1): sedan, taxi, van, truck. Modelled facing +x (driving right); a
// left-driving car is turned 180 degrees about y.
constexpr int kCarKinds = 4;
inline std::string car(int i) { return "car_" + std::to_string(i); }
constexpr float kCarLength[kCarKinds] = {2.6f, 2.6f, 3.0f, 4.4f};

// Strip geometry shared by the meshes and the scene builders.
constexpr float kStripHalfWidth = 110.f;  // each segment reaches this far to each side along x (the field is ~210 wide)
constexpr float kLaneDepth = 2.5f;        // one lane, along z
constexpr float kRoadVerge = 0.25f;       // kerb on each side of a road, along z
inline float roadDepth(int lanes) { return lanes * kLaneDepth + 2 * kRoadVerge; }
// Centre z of lane `i` (0 nearest the chickens' side) of a road laid at z = 0.
inline float laneCenterZ(int i) { return -(kRoadVerge + (static_cast<float>(i) + 0.5f) * kLaneDepth); }
constexpr float kGreenBeltDepth = 4.f;
constexpr float kLandingMarkerZ = -2.f;  // the landing marker's local z on a green belt

// A road segment with its lane count (1, 2, 3, 5 or 6) and markings.
inline std::string road(int lanes) { return "road_" + std::to_string(lanes) + "lane"; }
// Green belt variants 0..(kGreenBeltVariants - 1) differ in where trees and stones stand;
// kGreenBelt is variant 0. kStartGround is a deeper belt for the start of a race.
constexpr int kGreenBeltVariants = 4;
inline const char* kGreenBelt = "green_belt";
inline std::string greenBelt(int i) { return i == 0 ? std::string(kGreenBelt) : "green_belt_" + std::to_string(i); }
inline const char* kStartGround = "start_ground";
constexpr float kStartGroundDepth = 10.f;
// Meadow that carries the ground on beyond the laid strip, to the fog: scenery only.
inline const char* kScenery = "scenery_ground";
constexpr float kSceneryDepth = 40.f;
inline const char* kTree = "tree";
inline const char* kStone = "stone";
inline const char* kGrassTuft = "grass_tuft";

// Pickups are modelled flat in the local x-y plane, thin along z, so a spinner turning them
// about a vertical axis shows their face.
inline const char* kCoin = "coin";
inline const char* kSpeedPickup = "pickup_speed";
inline const char* kShieldPickup = "pickup_shield";
inline const char* kLandingMarker = "landing_marker";
// A translucent sphere (radius 1) to scale around a shielded chicken.
inline const char* kShieldBubble = "shield_bubble";

// Place crowns 0..2 (first, second, third) and rank crowns 0..6 (the leaderboard tiers).
inline std::string placeCrown(int i) { return "crown_place_" + std::to_string(i); }
inline std::string rankCrown(int i) { return "crown_rank_" + std::to_string(i); }
inline const char* kDecorativeCrown = "crown_decorative";

// Particle effects (ParticleSystem::effect).
namespace fx {
inline const char* kSpeedBurst = "speed_burst";
inline const char* kBlast = "blast";
inline const char* kShieldBubble = "shield_bubble";
inline const char* kPickupSparkle = "pickup_sparkle";
inline const char* kCoinSparkle = "coin_sparkle";
}  // namespace fx

// Sprites (Image::sprite). Portraits are drawn from the character models.
inline std::string portrait(int i) { return "portrait_" + std::to_string(i); }
namespace sprite {
inline const char* kCrack = "crack";
inline const char* kCoin = "icon_coin";
inline const char* kSpeed = "icon_speed";
inline const char* kShield = "icon_shield";
inline const char* kVideo = "icon_video";
inline const char* kHeart = "icon_heart";
inline const char* kStar = "icon_star";
inline const char* kLock = "icon_lock";
inline const char* kTrophy = "icon_trophy";
inline const char* kCrown = "icon_crown";
inline const char* kHome = "icon_home";
inline const char* kReplay = "icon_replay";
inline const char* kPlay = "icon_play";
inline const char* kClose = "icon_close";
inline const char* kSettings = "icon_settings";
inline const char* kSoundOn = "icon_sound_on";
inline const char* kSoundOff = "icon_sound_off";
inline const char* kMusicOn = "icon_music_on";
inline const char* kMusicOff = "icon_music_off";
inline const char* kShare = "icon_share";
inline const char* kLeaderboard = "icon_leaderboard";
inline const char* kStore = "icon_store";
inline const char* kBadge = "icon_badge";
inline const char* kCheck = "icon_check";
inline const char* kTimer = "icon_timer";
inline const char* kRoad = "icon_road";
inline const char* kFriends = "icon_friends";
inline const char* kGlobe = "icon_globe";
// A round-cornered panel and button face (tinted by Image::color) and a soft round dot.
inline const char* kPanel = "panel";
inline const char* kButton = "button";
inline const char* kCircle = "circle";
inline const char* kVignette = "vignette";
// Place crown icons 0..2 and rank crown icons 0..6 for lists.
inline std::string placeCrown(int i) { return "icon_crown_place_" + std::to_string(i); }
inline std::string rankCrown(int i) { return "icon_crown_rank_" + std::to_string(i); }
}  // namespace sprite

// Animator states the art poses.
namespace anim {
inline const char* kIdle = "Idle";
inline const char* kWalk = "Walk";
inline const char* kWalkBack = "WalkBack";
inline const char* kDie = "Die";
inline const char* kCameraAnimation = "CameraAnimation";
inline const char* kCameraAnimationBack = "CameraAnimationBack";
}  // namespace anim

}  // namespace art
