/*
 * Hands out clips that carry just a name and a length, for runs where the engine has no sound
 * library service.
 */
#include "game/art/sound_library.h"

#include <unordered_map>

namespace game {

pc::ClipPtr SilentSoundLibrary::clip(const std::string& name) {
  static const std::unordered_map<std::string, float> lengths = {
      {clips::bg, 32.f},      {clips::button, 0.12f},  {clips::gameOver, 1.6f}, {clips::unlock, 1.2f},
      {clips::chicken, 0.8f}, {clips::heartbeat, 1.f}, {clips::blast, 0.9f},    {clips::coin, 0.4f},
  };
  auto c = std::make_shared<pc::AudioClip>();
  c->name = name;
  auto it = lengths.find(name);
  // Unlisted names, among them the AI death cries and car engines, last one second.
  c->length = it == lengths.end() ? 1.f : it->second;
  return c;
}

SoundLibrary& soundLibrary(pc::Engine& engine) {
  if (auto* lib = engine.service<SoundLibrary>()) return *lib;
  static SilentSoundLibrary silent;
  return silent;
}

}  // namespace game
