/*
 * Keeps each source's play state and reports changes to the engine's audio sink when there is one.
 * Whether a source is playing is worked out from the clock and the clip's length, never asked of
 * the sink, so the answer is the same with or without a mixer. The recording sink turns the same
 * calls into a list of events.
 */
#include "engine/audio.h"

#include "engine/engine.h"

namespace pc {

void AudioSource::setVolume(float v) {
  v = clamp01(v);
  // Compared after clamping: asking for 1.5 on a source already at 1 reports nothing.
  if (v == volume_) return;
  volume_ = v;
  if (auto* s = engine().audio()) s->volumeChanged(*this, v);
}

void AudioSource::play() {
  if (!clip) return;
  playing_ = true;
  startedAt_ = engine().time().unscaledTime();
  if (auto* s = engine().audio()) s->played(*this, clip, volume_, loop);
}

void AudioSource::stop() {
  // The flag outlasts a clip that ran out by itself, so the first stop after that still reaches
  // the sink; a second does not.
  if (!playing_) return;
  playing_ = false;
  if (auto* s = engine().audio()) s->stopped(*this);
}

void AudioSource::playOneShot(const ClipPtr& c, float volumeScale) {
  if (!c) return;
  // Leaves the main clip's state alone. Volume 0.5 with scale 3 is clamped from 1.5 to 1.
  if (auto* s = engine().audio()) s->playedOneShot(*this, c, clamp01(volume_ * volumeScale));
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  return engine().time().unscaledTime() - startedAt_ < clip->duration();
}

void RecordingAudio::add(Kind k, AudioSource& s, const ClipPtr& c, float v, bool loop) {
  events_.push_back({k, engine_.time().time(), s.gameObject()->name(), c ? c->name : std::string(), v, loop});
}

void RecordingAudio::played(AudioSource& s, const ClipPtr& c, float v, bool loop) { add(Kind::Play, s, c, v, loop); }
void RecordingAudio::playedOneShot(AudioSource& s, const ClipPtr& c, float v) { add(Kind::OneShot, s, c, v, false); }
void RecordingAudio::stopped(AudioSource& s) { add(Kind::Stop, s, s.clip, s.volume(), s.loop); }
void RecordingAudio::volumeChanged(AudioSource& s, float v) { add(Kind::Volume, s, s.clip, v, s.loop); }

void RecordingAudio::pausedAll(bool paused) {
  paused_ = paused;
  events_.push_back({paused ? Kind::Pause : Kind::Resume, engine_.time().time(), "", "", 0.f, false});
}

std::vector<RecordingAudio::Event> RecordingAudio::find(Kind k, const std::string& clip) const {
  std::vector<Event> out;
  for (auto& e : events_)
    if (e.kind == k && (clip.empty() || e.clip == clip)) out.push_back(e);
  return out;
}

}  // namespace pc
