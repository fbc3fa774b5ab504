/*
 * Declares one shared audio player whose sources and clips are filled in from outside; a source
 * left null silences its sounds without an error.
 */
#pragma once
// The game-wide audio: music, one-shot effects, and the walking, heartbeat and music loops.
#include <vector>

#include "engine/audio.h"
#include "engine/object.h"

namespace game {

class SoundManager final : public pc::Behaviour {
 public:
  // Null before the first awake() and after that object is destroyed, so callers check it first.
  static SoundManager* instance;

  pc::AudioSource* bgAudioSource = nullptr;
  pc::AudioSource* gameAudioSource = nullptr;
  pc::AudioSource* heartAudioSource = nullptr;
  pc::AudioSource* chickenAudioSource = nullptr;
  pc::ClipPtr bgSound, buttonSound, gameOverSound, unlockSound, chickenSound, heartbeatSound, blastSound;
  // One entry is picked at random per death; an empty list plays nothing.
  std::vector<pc::ClipPtr> AICharacterDeathSound;

  // Call again after the sound switch changes, as volumes are not updated by themselves.
  void checkSounds();
  void playBGSound();
  void stopBGSound();
  void playButtonSound();
  void playAchievementSound();
  void playUnlockSound();
  void playGameOverSound();
  void playBlastSound();
  void playChickenSound();
  void stopChickenSound();
  void playHeartBeatSound();
  void stopHeartBeatSound();
  void playAICharacterDeathSound();

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "SoundManager"; }
};

}  // namespace game
