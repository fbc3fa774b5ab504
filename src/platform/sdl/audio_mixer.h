#pragma once
// Our small mixer: the engine's AudioSink on the main thread, a mono float mix for the audio
// device's callback. Every clip is synthesized float samples, so nothing is decoded.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio.h"

namespace pc::sdl {

class AudioMixer final : public AudioSink {
 public:
  explicit AudioMixer(int deviceRate = 44100) : rate_(deviceRate) {}

  void played(AudioSource& src, const ClipPtr& clip, float volume, bool loop) override;
  void playedOneShot(AudioSource& src, const ClipPtr& clip, float volume) override;
  void stopped(AudioSource& src) override;
  void volumeChanged(AudioSource& src, float volume) override;
  void pausedAll(bool paused) override;

  // Main thread, once a frame: a looping sound whose source is gone stops.
  void update();
  // Audio thread: writes `frames` mono samples (overwrites `out`).
  void mix(float* out, int frames);
  // How many sounds are playing (tests).
  size_t voiceCount() const;
  void setMasterVolume(float v) { master_ = v; }

 private:
  struct Voice {
    const AudioSource* source;
    std::weak_ptr<Life> life;
    ClipPtr clip;
    double position = 0;  // in clip samples
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
  };
  int rate_;
  float master_ = 0.8f;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  bool paused_ = false;  // every voice holds its place
};

}  // namespace pc::sdl
