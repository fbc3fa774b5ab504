#pragma once
// Store links outside a phone: the game asks for its store listing by the phone store's own
// link ("market://details?id=" + package); on a platform that opens links, that becomes the
// listing's web page. Other links pass unchanged (the platform decides what it opens).
#include <string>

#include "engine/engine.h"

namespace game {

inline constexpr const char* kMarketLink = "market://details?id=";
inline constexpr const char* kMarketWebPage = "https://play.google.com/store/apps/details?id=";

// `url` with a phone store link turned into its web page.
std::string storeLinkAsWebPage(const std::string& url);

// Puts the rewrite in front of the platform's link opener. Without an opener (headless runs,
// tests) the engine keeps recording the links as asked.
void openStoreLinksAsWebPages(pc::Engine& engine);

}  // namespace game
