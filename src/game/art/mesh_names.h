#pragma once
// The names of the meshes the art module builds. Scene builders put these on MeshRenderer
// components; the renderer looks them up. A name not built yet is drawn as a plain box.
#include <string>

namespace art {

// Player characters 0..9 and the AI chicken looks 0..(kAiLooks - 1).
inline std::string playerChicken(int i) { return "chicken_player_" + std::to_string(i); }
constexpr int kAiLooks = 6;
inline std::string aiChicken(int i) { return "chicken_ai_" + std::to_string(i); }

// Cars 0..(kCarKinds - 1).
constexpr int kCarKinds = 4;
inline std::string car(int i) { return "car_" + std::to_string(i); }

// A road segment with its lane count (1, 2, 3, 5 or 6) and markings.
inline std::string road(int lanes) { return "road_" + std::to_string(lanes) + "lane"; }
inline const char* kGreenBelt = "green_belt";
inline const char* kTree = "tree";
inline const char* kStone = "stone";
inline const char* kGrassTuft = "grass_tuft";

inline const char* kCoin = "coin";
inline const char* kSpeedPickup = "pickup_speed";
inline const char* kShieldPickup = "pickup_shield";
inline const char* kLandingMarker = "landing_marker";

// Place crowns 0..2 (first, second, third) and rank crowns 0..6 (the leaderboard tiers).
inline std::string placeCrown(int i) { return "crown_place_" + std::to_string(i); }
inline std::string rankCrown(int i) { return "crown_rank_" + std::to_string(i); }
inline const char* kDecorativeCrown = "crown_decorative";

}  // namespace art
