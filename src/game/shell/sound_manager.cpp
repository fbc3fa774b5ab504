/*
 * Plays music and effects through four audio sources, one shared by the short effects and one each
 * for music, heartbeat and chicken. The first instance survives scene changes and later ones
 * destroy themselves. checkSounds() applies the sound switch as a volume, while music is started
 * or skipped by its own switch.
 */
#include "game/shell/sound_manager.h"

#include "engine/engine.h"
#include "game/shell/game_manager.h"

namespace game {

SoundManager* SoundManager::instance = nullptr;

void SoundManager::awake() {
  if (!instance)
    instance = this;
  else
    engine().destroy(gameObject());
  gameObject()->dontDestroyOnLoad();
}

void SoundManager::start() {
  // A duplicate must not start a second copy of the music.
  if (instance != this) return;
  checkSounds();
  if (GameManager::instance && GameManager::instance->isMusicAllow) playBGSound();
}

void SoundManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SoundManager::checkSounds() {
  // Without a GameManager the effects stay muted. bgAudioSource is left out below because music
  // has its own switch.
  float v = GameManager::instance && GameManager::instance->isSoundAllow ? 1.f : 0.f;
  for (pc::AudioSource* s : {gameAudioSource, heartAudioSource, chickenAudioSource})
    if (s) s->setVolume(v);
}

void SoundManager::playBGSound() {
  if (!bgAudioSource) return;
  bgAudioSource->clip = bgSound;
  bgAudioSource->play();
}

void SoundManager::stopBGSound() {
  if (bgAudioSource) bgAudioSource->stop();
}

void SoundManager::playButtonSound() {
  if (gameAudioSource) gameAudioSource->playOneShot(buttonSound);
}

// Uses the same clip as playUnlockSound().
void SoundManager::playAchievementSound() {
  if (gameAudioSource) gameAudioSource->playOneShot(unlockSound);
}

void SoundManager::playUnlockSound() {
  if (gameAudioSource) gameAudioSource->playOneShot(unlockSound);
}

void SoundManager::playGameOverSound() {
  if (gameAudioSource) gameAudioSource->playOneShot(gameOverSound);
}

void SoundManager::playBlastSound() {
  if (gameAudioSource) gameAudioSource->playOneShot(blastSound);
}

void SoundManager::playChickenSound() {
  if (!chickenAudioSource) return;
  // Set as the source's clip, not played as a one-shot, so stopChickenSound() can end it.
  chickenAudioSource->clip = chickenSound;
  chickenAudioSource->play();
}

void SoundManager::stopChickenSound() {
  if (chickenAudioSource) chickenAudioSource->stop();
}

void SoundManager::playHeartBeatSound() {
  if (!heartAudioSource) return;
  heartAudioSource->clip = heartbeatSound;
  heartAudioSource->play();
}

void SoundManager::stopHeartBeatSound() {
  if (heartAudioSource) heartAudioSource->stop();
}

void SoundManager::playAICharacterDeathSound() {
  if (!gameAudioSource || AICharacterDeathSound.empty()) return;
  // Three clips give the bounds 0 and 2; an empty list would give -1, hence the check above.
  int i = engine().random().range(0, static_cast<int>(AICharacterDeathSound.size()) - 1);
  gameAudioSource->playOneShot(AICharacterDeathSound[static_cast<size_t>(i)]);
}

}  // namespace game
