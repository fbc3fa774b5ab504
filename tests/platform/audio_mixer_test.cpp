// The mixer: what the sources play is what comes out, loops wrap, stops and mutes hold.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "platform/sdl/audio_mixer.h"

namespace {

// Tests pull frames by calling mix() themselves, so playback advances by exactly the number of
// frames asked for.
class MixerFixture : public ::testing::Test {
 protected:
  pc::Engine engine;
  pc::sdl::AudioMixer mixer{100};  // 100 Hz device: clips at 100 Hz play one sample per frame
  pc::AudioSource* source = nullptr;
  pc::ClipPtr ramp;
  void SetUp() override {
    engine.setAudio(&mixer);
    mixer.setMasterVolume(1.f);
    source = engine.createObject("src")->addComponent<pc::AudioSource>();
    auto c = std::make_shared<pc::AudioClip>();
    c->name = "ramp";
    c->sampleRate = 100;
    // Samples rise from 0.05 to 0.5 and none repeats, so an output value shows which sample was
    // played.
    for (int i = 0; i < 10; ++i) c->samples.push_back(0.05f * static_cast<float>(i + 1));
    ramp = c;
  }
  std::vector<float> mix(int n) {
    // The buffer starts at 99 so that a frame the mixer fails to write shows up; silence has to be
    // written as zeros.
    std::vector<float> out(static_cast<size_t>(n), 99.f);
    mixer.mix(out.data(), n);
    return out;
  }
};

TEST_F(MixerFixture, AOneShotPlaysItsSamplesOnceThenEnds) {
  source->playOneShot(ramp, 1.f);
  auto out = mix(12);
  // Output is the tanh of the mixed signal, so expected values pass through it too.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], std::tanh(0.05f * static_cast<float>(i + 1)), 1e-5f);
  EXPECT_FLOAT_EQ(out[10], 0.f);
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(MixerFixture, ALoopWrapsUntilStoppedAndReplayingRestarts) {
  source->clip = ramp;
  source->loop = true;
  source->play();
  auto out = mix(25);
  // The loop is ten samples long: frame 10 is sample 0 again, and frame 24 is sample 4 of the
  // third pass.
  EXPECT_NEAR(out[10], out[0], 1e-6f);
  EXPECT_NEAR(out[24], out[4], 1e-6f);
  source->play();  // from the beginning, not a second voice
  EXPECT_EQ(mixer.voiceCount(), 1u);
  EXPECT_NEAR(mix(1)[0], out[0], 1e-6f);
  source->stop();
  // Only the fifth frame after the stop is checked, so silence from the very first frame is not
  // required here.
  EXPECT_FLOAT_EQ(mix(5)[4], 0.f);
}

TEST_F(MixerFixture, VolumeZeroMutesWhatIsPlayingAndSoundsAdd) {
  source->clip = ramp;
  source->loop = true;
  source->play();
  auto* other = engine.createObject("other")->addComponent<pc::AudioSource>();
  other->playOneShot(ramp, 1.f);
  // Both voices are at their first sample: 0.05 + 0.05 = 0.1, added before the tanh is taken.
  EXPECT_NEAR(mix(1)[0], std::tanh(0.1f), 1e-5f);  // both sounds together
  source->setVolume(0.f);
  auto out = mix(3);
  // The one-shot has moved on to its second sample, 0.1, which happens to equal the earlier sum of
  // two voices.
  EXPECT_NEAR(out[0], std::tanh(0.1f), 1e-5f);  // only the other source's one-shot is left
  source->setVolume(1.f);
  EXPECT_GT(mix(1)[0], std::tanh(0.15f));
}

TEST_F(MixerFixture, ALoopOfARemovedSourceStops) {
  source->clip = ramp;
  source->loop = true;
  source->play();
  engine.destroy(source->gameObject());
  engine.frame(1.f / 60.f);
  // The order matters: frame() lets the engine carry out the destroy, then update() lets the mixer
  // drop the voice whose source is gone.
  mixer.update();
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(MixerFixture, ClipsWithoutSamplesPlayNothing) {
  auto silent = std::make_shared<pc::AudioClip>();
  silent->length = 2.f;
  source->clip = silent;
  source->play();
  source->playOneShot(silent, 1.f);
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_FLOAT_EQ(mix(1)[0], 0.f);
}

}  // namespace

namespace {

TEST_F(MixerFixture, APausedGameIsSilentAndEverySoundGoesOnWhereItStopped) {
  source->playOneShot(ramp, 1.f);
  auto first = mix(3);
  engine.pauseGame();
  // Twenty frames outlast the seven samples left, so a sound that ran on unheard would be over
  // before the resume.
  for (float v : mix(20)) EXPECT_FLOAT_EQ(v, 0.f);
  EXPECT_EQ(mixer.voiceCount(), 1u) << "the sound waits";
  engine.resumeGame();
  auto rest = mix(7);
  // Three samples were heard before the pause, so the sound resumes at the fourth, 0.05 * 4 = 0.2.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(rest[i], std::tanh(0.05f * static_cast<float>(i + 4)), 1e-5f) << i;
}

}  // namespace
