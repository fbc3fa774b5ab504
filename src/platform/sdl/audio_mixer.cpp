/*
 * Keeps a list of playing voices that the engine's audio calls edit and the device callback mixes
 * into mono samples. One mutex guards the list and the pause flag, since the two sides run on
 * different threads. A source has at most one ordinary voice, replaced by the next play, while its
 * one-shots pile up and run to their end.
 */
#include "platform/sdl/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace pc::sdl {

// The old voice goes before the clip is checked, so playing a null or empty clip just silences the
// source. Refusing empty clips also keeps mix() from wrapping a position by zero.
void AudioMixer::played(AudioSource& src, const ClipPtr& clip, float volume, bool loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == &src && !v.oneShot; }),
      voices_.end());
  if (!clip || clip->samples.empty()) return;
  voices_.push_back({&src, src.lifeToken(), clip, 0, volume, src.pitch > 0 ? src.pitch : 1.f, loop, false});
}

void AudioMixer::playedOneShot(AudioSource& src, const ClipPtr& clip, float volume) {
  if (!clip || clip->samples.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.push_back({&src, src.lifeToken(), clip, 0, volume, src.pitch > 0 ? src.pitch : 1.f, false, true});
}

void AudioMixer::stopped(AudioSource& src) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == &src && !v.oneShot; }),
      voices_.end());
}

void AudioMixer::volumeChanged(AudioSource& src, float volume) {
  // A muted source mutes what it is already playing, one-shots included.
  std::lock_guard<std::mutex> lock(mutex_);
  // A one-shot can only get quieter: started at 0.3, it stays there when the source goes to 1 and
  // drops to 0 when the source does.
  for (Voice& v : voices_)
    if (v.source == &src) v.volume = v.oneShot ? std::min(v.volume, volume) : volume;
}

void AudioMixer::update() {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) {
                                 auto life = v.life.lock();
                                 // One-shots are spared, so a sound can outlive the source that
                                 // started it.
                                 return !v.oneShot && (!life || !life->alive);
                               }),
                voices_.end());
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return voices_.size();
}

void AudioMixer::pausedAll(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
}

void AudioMixer::mix(float* out, int frames) {
  // Filled before the pause check, so a paused mixer hands out silence while positions stand
  // still.
  std::fill(out, out + frames, 0.f);
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused_) return;
  for (Voice& v : voices_) {
    const auto& s = v.clip->samples;
    const double n = static_cast<double>(s.size());
    // Clip samples advanced per output sample: a 22050 Hz clip at pitch 1 on a 44100 Hz device
    // steps by 0.5, so each sample is used twice.
    const double step = v.pitch * static_cast<double>(v.clip->sampleRate) / rate_;
    for (int i = 0; i < frames; ++i) {
      if (v.position >= n) {
        if (!v.loop) break;
        // Keeps the overshoot so the loop stays in time: with 100 samples, position 100.5 becomes
        // 0.5.
        v.position = std::fmod(v.position, n);
      }
      auto k = static_cast<size_t>(v.position);
      out[i] += s[k] * v.volume;
      v.position += step;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) {
                                 return !v.loop && v.position >= static_cast<double>(v.clip->samples.size());
                               }),
                voices_.end());
  // A gentle limiter: many sounds at once never clip harshly.
  for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i] * master_);
}

}  // namespace pc::sdl
