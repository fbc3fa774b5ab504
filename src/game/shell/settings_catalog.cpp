// Every setting of the game, declared once: name, default, and the line of doc the config
// file and the README show. Add new settings here.
#include "game/shell/settings.h"

namespace game {

const std::vector<SettingDecl>& settingDeclarations() {
  static const std::vector<SettingDecl> decls = {
      // Online services
      {"roomsHost", "", "Room service host for online play; empty starts (or joins) one on 127.0.0.1"},
      {"roomsPort", "47800", "Room service UDP port"},
      {"backendUrl", "", "Game backend base URL (http://host:port); empty starts (or joins) one on 127.0.0.1"},
      {"backendPort", "47801", "Port of the embedded game backend on 127.0.0.1"},
      {"accountPassword", "",
       "Account password used to sign the player in to the game backend; empty means a random secret made for this "
       "installation on first start and kept in the profile",
       true},
      // Store listing and sharing
      {"storeLink", "https://play.google.com/store/apps/details?id=com.plumecross.game",
       "Store-listing link opened by the rate-us pop-up and shared by the share button"},
      {"packageIdentifier", "com.plumecross.game", "The application's package identifier"},
      {"sharePictureLink", "https://plumecross.example/share.png", "Picture shown with a shared link"},
      // Adverts
      {"adBannerUnitId", "local-banner", "Advert unit identifier of the banner"},
      {"adInterstitialUnitId", "local-interstitial", "Advert unit identifier of the interstitial"},
      {"adRewardedUnitId", "local-rewarded", "Advert unit identifier of the rewarded video"},
      {"adFillRate", "1.0", "Share of advert requests the local advert provider fills (0 to 1)"},
      {"adRewardedSeconds", "5", "Length of the local provider's rewarded video, in seconds"},
      // Platform leaderboards
      {"leaderboardEndlessId", "CgkI_endless", "Platform leaderboard identifier of the endless race"},
      {"leaderboardMultiplayerId", "CgkI_multiplayer", "Platform leaderboard identifier of multiplayer wins"},
  };
  return decls;
}

}  // namespace game
