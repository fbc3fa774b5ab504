/*
 * Creates the settings service on first request; later calls return that same instance and its
 * values.
 */
#include "game/shell/settings.h"

namespace game {

std::string settingsMarkdownTable() { return settingCatalog().markdownTable(); }

Settings& settings(pc::Engine& engine) {
  if (auto* s = engine.service<Settings>()) return *s;
  engine.setService(std::make_shared<Settings>());
  return *engine.service<Settings>();
}

}  // namespace game
