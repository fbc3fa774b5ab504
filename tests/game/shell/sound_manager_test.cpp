/*
 * Checks that the sound and music flags steer the audio sources, using a recording backend that
 * keeps a list of audio events. The flags come from the profile when the menu scene loads, and
 * tests then call the SoundManager and look up what was recorded.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"
#include "game/shell/sound_manager.h"

namespace {

using game::GameManager;
using game::SoundManager;
using Kind = pc::RecordingAudio::Kind;

struct SoundManagerTest : ::testing::Test {
  pc::Engine e;
  pc::RecordingAudio audio{e};
  void SetUp() override {
    e.setAudio(&audio);
    e.registerScene(0, "menu", [](pc::Engine& en) { game::buildGameWideObjects(en); });
    e.registerScene(1, "race", [](pc::Engine& en) { en.createObject("race"); });
  }
  // The profile is written before the load, which reads it, and one frame lets the manager start
  // the music if it is allowed.
  void start(int sound, int music) {
    e.profile().setInt("sound", sound);
    e.profile().setInt("Music", music);
    e.loadSceneNow(0);
    e.frame(1 / 60.f);
  }
  float volumeOf(pc::AudioSource* s) { return s->volume(); }
};

// Switching sound off sets volumes to 0 but still plays the sources, so that a loop already
// running can become audible later.
TEST_F(SoundManagerTest, SoundOffMusicOnPlaysMusicAndMutesEffectsButLoopsStillRun) {
  start(0, 1);
  SoundManager* sm = SoundManager::instance;
  ASSERT_NE(sm, nullptr);
  EXPECT_TRUE(sm->bgAudioSource->isPlaying());
  EXPECT_EQ(audio.find(Kind::Play, "bgSound").size(), 1u);
  EXPECT_EQ(sm->gameAudioSource->volume(), 0.f);
  EXPECT_EQ(sm->chickenAudioSource->volume(), 0.f);
  EXPECT_EQ(sm->heartAudioSource->volume(), 0.f);
  EXPECT_EQ(sm->bgAudioSource->volume(), 1.f);
  sm->playChickenSound();
  sm->playHeartBeatSound();
  EXPECT_TRUE(sm->chickenAudioSource->isPlaying()) << "muted by volume, not skipped";
  EXPECT_TRUE(sm->heartAudioSource->isPlaying());
  sm->playButtonSound();
  auto shots = audio.find(Kind::OneShot, "buttonSound");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].volume, 0.f);
}

TEST_F(SoundManagerTest, SwitchingSoundOnMakesTheRunningChickenAudibleAtOnce) {
  start(0, 0);
  SoundManager* sm = SoundManager::instance;
  EXPECT_TRUE(audio.find(Kind::Play, "bgSound").empty()) << "music off: no music at start";
  sm->playChickenSound();
  GameManager::instance->isSoundAllow = true;
  // The flag alone changes nothing on the sources; this call applies it to them, without
  // restarting the chicken loop.
  sm->checkSounds();
  EXPECT_EQ(sm->chickenAudioSource->volume(), 1.f);
  EXPECT_TRUE(sm->chickenAudioSource->isPlaying());
  auto v = audio.find(Kind::Volume);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back().volume, 1.f);
}

// The events cover the whole test, so one Play of bgSound means that neither the second load nor
// the duplicate manager started it again.
TEST_F(SoundManagerTest, SecondMenuLoadDoesNotRestartTheMusic) {
  start(1, 1);
  e.loadScene(1);
  e.frame(1 / 60.f);
  e.loadScene(0);
  for (int i = 0; i < 3; ++i) e.frame(1 / 60.f);
  EXPECT_EQ(audio.find(Kind::Play, "bgSound").size(), 1u);
  EXPECT_EQ(e.findObjectsOfType<SoundManager>().size(), 1u);
}

TEST_F(SoundManagerTest, AiDeathCriesDrawEveryIndex) {
  start(1, 0);
  std::set<std::string> heard;
  // With three clips drawn evenly, the chance of missing a given one in 60 draws is (2/3)^60,
  // about 3 in 10^11. Comparing whole sets would also expose an index outside 0 to 2.
  for (int i = 0; i < 60; ++i) SoundManager::instance->playAICharacterDeathSound();
  for (auto& ev : audio.find(Kind::OneShot)) heard.insert(ev.clip);
  EXPECT_EQ(heard,
            (std::set<std::string>{"AICharacterDeathSound0", "AICharacterDeathSound1", "AICharacterDeathSound2"}));
}

}  // namespace
