#pragma once
// The game's settings: each declared once (key, type, default, range, one line of doc) in
// settings_catalog.cpp, read from the config file, overridden by --set. Game code reads them
// through their handles and the engine service: `game::settings(engine).get(setting::storeLink)`.
#include <string>

#include "base/settings.h"
#include "engine/engine.h"

namespace game {

// Every setting the game knows, in the order the config file and the README list them.
pc::SettingCatalog& settingCatalog();

namespace setting {
// Online services
extern const pc::Setting<std::string> roomsHost;
extern const pc::Setting<int> roomsPort;
extern const pc::Setting<int> roomsWebSocketPort;
extern const pc::Setting<std::string> netFault;
extern const pc::Setting<std::string> backendUrl;
extern const pc::Setting<int> backendPort;
extern const pc::Setting<std::string> accountPassword;
// Store listing and sharing
extern const pc::Setting<std::string> storeLink;
extern const pc::Setting<std::string> packageIdentifier;
extern const pc::Setting<std::string> sharePictureLink;
// Adverts
extern const pc::Setting<std::string> adBannerUnitId;
extern const pc::Setting<std::string> adInterstitialUnitId;
extern const pc::Setting<std::string> adRewardedUnitId;
extern const pc::Setting<double> adFillRate;
extern const pc::Setting<double> adRewardedSeconds;
// Platform leaderboards
extern const pc::Setting<std::string> leaderboardEndlessId;
extern const pc::Setting<std::string> leaderboardMultiplayerId;
}  // namespace setting

// The values of the game's settings (their defaults until set).
class Settings : public pc::SettingValues {
 public:
  Settings() : pc::SettingValues(settingCatalog()) {}
};

// Every declared setting as a Markdown table (name, default, doc), as the README shows it.
std::string settingsMarkdownTable();

// The engine's settings service, created with the defaults on first use.
Settings& settings(pc::Engine& engine);

}  // namespace game
