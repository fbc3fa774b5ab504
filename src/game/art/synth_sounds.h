#pragma once
// Every sound of the game, synthesized in code at start-up: nothing is loaded or decoded.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/audio.h"
#include "game/art/sound_library.h"

namespace art {

constexpr int kSampleRate = 44100;

// Synthesizes the clip of that name (a catalogued game::clips name); null for an unknown one.
std::shared_ptr<pc::AudioClip> synthesizeClip(const std::string& name);

// The sound library of the desktop build: every clip synthesized once, on first request.
class SynthSoundLibrary final : public game::SoundLibrary {
 public:
  pc::ClipPtr clip(const std::string& name) override;
  // Synthesizes every catalogued clip now (start-up), so no frame waits for one later.
  void synthesizeAll();

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, pc::ClipPtr> clips_;
};

}  // namespace art
