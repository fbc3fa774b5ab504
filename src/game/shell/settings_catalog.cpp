// Every setting of the game, declared once: key, type, default, range and the line of doc
// the config file and the README show. Add new settings here and their handles in settings.h.
#include "game/shell/settings.h"

namespace game {

// The catalog is a local static, built on the first call. Handles are initialised before main()
// and need it by then, whatever order the translation units start in.
pc::SettingCatalog& settingCatalog() {
  static pc::SettingCatalog catalog;
  return catalog;
}

namespace setting {
namespace {
// Initialisation runs from top to bottom in this file, so this reference has to stay above the
// handles that use it.
pc::SettingCatalog& c = settingCatalog();
}

// Online services
const pc::Setting<std::string> roomsHost{c, "roomsHost", "",
                                         "Room service host for online play; empty starts (or joins) one on 127.0.0.1"};
// The range covers the valid 16-bit port numbers without 0.
const pc::Setting<int> roomsPort{c, "roomsPort", 47800, "Room service UDP port", {.min = 1, .max = 65535}};
// The default ports 47800, 47801 and 47802 differ, so both services can run on one machine.
const pc::Setting<int> roomsWebSocketPort{
    c,
    "roomsWebSocketPort",
    47802,
    "Room service WebSocket port: browser clients connect there (the embedded service listens on it too)",
    {.min = 1, .max = 65535}};
// With the sample values about one message in 20 is lost, and the others take 70 to 130 ms one
// way.
const pc::Setting<std::string> netFault{
    c, "netFault", "",
    "Network faults on the room service connection, for testing: loss=0.05,delay=100,jitter=30 (a chance, ms "
    "one way, ms either way); empty is off"};
// Holds a whole URL with its own port, whereas backendPort applies to the embedded backend.
const pc::Setting<std::string> backendUrl{
    c, "backendUrl", "", "Game backend base URL (http://host:port); empty starts (or joins) one on 127.0.0.1"};
// Sits between the two room service ports; keep it different from roomsWebSocketPort when changing
// either.
const pc::Setting<int> backendPort{
    c, "backendPort", 47801, "Port of the embedded game backend on 127.0.0.1", {.min = 1, .max = 65535}};
// The secret flag marks the value as one not to be treated like ordinary settings; keep it when
// editing this entry.
const pc::Setting<std::string> accountPassword{
    c,
    "accountPassword",
    "",
    "Account password used to sign the player in to the game backend; empty means a random secret made for this "
    "installation on first start and kept in the profile",
    {.secret = true}};
// Store listing and sharing
const pc::Setting<std::string> storeLink{
    c, "storeLink", "https://play.google.com/store/apps/details?id=com.plumecross.game",
    "Store-listing link opened by the rate-us pop-up and shared by the share button"};
// The default store link contains this same identifier as plain text, so a change here does not
// carry over to storeLink.
const pc::Setting<std::string> packageIdentifier{c, "packageIdentifier", "com.plumecross.game",
                                                 "The application's package identifier"};
const pc::Setting<std::string> sharePictureLink{c, "sharePictureLink", "https://plumecross.example/share.png",
                                                "Picture shown with a shared link"};
// Adverts
const pc::Setting<std::string> adBannerUnitId{c, "adBannerUnitId", "local-banner",
                                              "Advert unit identifier of the banner"};
const pc::Setting<std::string> adInterstitialUnitId{c, "adInterstitialUnitId", "local-interstitial",
                                                    "Advert unit identifier of the interstitial"};
const pc::Setting<std::string> adRewardedUnitId{c, "adRewardedUnitId", "local-rewarded",
                                                "Advert unit identifier of the rewarded video"};
// A share from 0 to 1, not a percentage: 0.25 fills about one request in four.
const pc::Setting<double> adFillRate{
    c, "adFillRate", 1.0, "Share of advert requests the local advert provider fills", {.min = 0, .max = 1}};
// Fractions of a second are allowed, up to ten minutes.
const pc::Setting<double> adRewardedSeconds{
    c, "adRewardedSeconds", 5.0, "Length of the local provider's rewarded video, in seconds", {.min = 0, .max = 600}};
// Platform leaderboards
const pc::Setting<std::string> leaderboardEndlessId{c, "leaderboardEndlessId", "CgkI_endless",
                                                    "Platform leaderboard identifier of the endless race"};
// Kept apart from the endless race's identifier, so the two rankings can point at different
// leaderboards.
const pc::Setting<std::string> leaderboardMultiplayerId{c, "leaderboardMultiplayerId", "CgkI_multiplayer",
                                                        "Platform leaderboard identifier of multiplayer wins"};
}  // namespace setting

}  // namespace game
