#pragma once
// Where scene builders get their audio clips. The desktop build installs the synthesized
// library (engine service); headless runs use clips that carry only a name and a length.
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"

namespace game {

class SoundLibrary {
 public:
  virtual ~SoundLibrary() = default;
  // The clip of that name; never null (an unknown name gives a silent clip).
  virtual pc::ClipPtr clip(const std::string& name) = 0;
};

// Silent clips with plausible lengths, so isPlaying() and the recorded audio behave as in a real run.
class SilentSoundLibrary final : public SoundLibrary {
 public:
  pc::ClipPtr clip(const std::string& name) override;
};

// The engine's sound library service, or a shared silent one when none is installed.
SoundLibrary& soundLibrary(pc::Engine& engine);

// Clip names used across the game.
namespace clips {
inline constexpr const char* bg = "bgSound";
inline constexpr const char* button = "buttonSound";
inline constexpr const char* gameOver = "gameOverSound";
inline constexpr const char* unlock = "unlockSound";
inline constexpr const char* chicken = "chickenSound";
inline constexpr const char* heartbeat = "heartbeatSound";
inline constexpr const char* blast = "blastSound";
inline constexpr const char* coin = "coinSound";
// "AICharacterDeathSound0" .. "AICharacterDeathSound2"
inline std::string aiDeath(int i) { return "AICharacterDeathSound" + std::to_string(i); }
inline constexpr int kAiDeathCount = 3;
// "carSound0" .. "carSound3": car engines
inline std::string carEngine(int i) { return "carSound" + std::to_string(i); }
inline constexpr int kCarEngineCount = 4;
}  // namespace clips

}  // namespace game
