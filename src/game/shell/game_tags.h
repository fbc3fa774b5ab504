#pragma once
// Scene-object tags by which components find each other and classify trigger contacts.

namespace game {

struct GameTags {
  static constexpr const char* player = "Player";
  static constexpr const char* greenBelt = "GreenBelt";
  static constexpr const char* carParent = "CarParent";
  static constexpr const char* car = "Car";
  static constexpr const char* road = "Road";
  static constexpr const char* NPCCharacter = "NPCCharacter";
  static constexpr const char* camera = "Camera";
  static constexpr const char* coin = "Coin";
  static constexpr const char* speedPowerup = "SpeedPowerup";
  static constexpr const char* shield = "Shield";
  static constexpr const char* characterAI = "characterAI";
  static constexpr const char* coinPosition = "CoinPosition";
  static constexpr const char* endPoint = "EndPoint";
  static constexpr const char* groundStartPoint = "GroundStartPoint";
  static constexpr const char* groundEndPoint = "GroundEndPoint";
  static constexpr const char* hurdleEndPosition = "HurdleEndPosition";
  static constexpr const char* hurdle = "Hurdle";
  static constexpr const char* playerInitialPosition = "PlayerInitialPosition";
  static constexpr const char* adsManager = "AdsManager";
  static constexpr const char* playerScoreParent = "playerScoreParent";
};

// The platform's standard main-camera tag (no constant of its own in GameTags).
inline constexpr const char* kMainCameraTag = "MainCamera";

}  // namespace game
