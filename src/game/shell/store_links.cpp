/*
 * Rewrites phone store links into web addresses by wrapping the platform's link opener.
 */
#include "game/shell/store_links.h"

#include <utility>

namespace game {

std::string storeLinkAsWebPage(const std::string& url) {
  const std::string market = kMarketLink;
  if (url.rfind(market, 0) != 0) return url;
  return kMarketWebPage + url.substr(market.size());
}

void openStoreLinksAsWebPages(pc::Engine& engine) {
  auto& app = engine.app();
  if (!app.openURL) return;
  // The wrapper takes over the original opener, so installing it twice merely nests the calls.
  app.openURL = [open = std::move(app.openURL)](const std::string& url) { open(storeLinkAsWebPage(url)); };
}

}  // namespace game
