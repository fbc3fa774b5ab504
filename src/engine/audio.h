#pragma once
// Audio sources and clips. Sources hold their own state; an AudioSink (the platform's mixer,
// or the headless recorder) is told of every play, stop and volume change, and a mixer may
// also read the live sources each frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace pc {

// Mono 32-bit float samples. The game synthesizes every clip, so nothing is decoded.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  // Length in seconds; set explicitly for clips that carry no samples (headless runs).
  float length = 0;
  float duration() const {
    return samples.empty() ? length : static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
  }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

class AudioSource;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void played(AudioSource& src, const ClipPtr& clip, float volume, bool loop) = 0;
  virtual void playedOneShot(AudioSource& src, const ClipPtr& clip, float volume) = 0;
  virtual void stopped(AudioSource& src) = 0;
  virtual void volumeChanged(AudioSource& src, float volume) = 0;
  // Every sound holds where it is while the game is paused, and goes on when it resumes.
  virtual void pausedAll(bool paused) {}
};

class AudioSource final : public Component {
 public:
  ClipPtr clip;
  bool loop = false;
  bool playOnAwake = false;
  float pitch = 1.f;

  float volume() const { return volume_; }
  void setVolume(float v);
  // Starts `clip` from its beginning.
  void play();
  void stop();
  // Plays `c` once over whatever the source plays, at volume × scale.
  void playOneShot(const ClipPtr& c, float volumeScale = 1.f);
  // True while the main clip plays (a looping clip until stopped).
  bool isPlaying() const;
  std::string typeName() const override { return "AudioSource"; }

 private:
  float volume_ = 1.f;
  bool playing_ = false;
  double startedAt_ = 0;
};

// Records what plays, at which volume and when: the headless audio, and what tests read.
class RecordingAudio final : public AudioSink {
 public:
  enum class Kind { Play, OneShot, Stop, Volume, Pause, Resume };
  struct Event {
    Kind kind;
    double time;
    std::string source;  // the source's object name
    std::string clip;
    float volume;
    bool loop;
  };
  explicit RecordingAudio(Engine& e) : engine_(e) {}
  void played(AudioSource& s, const ClipPtr& c, float v, bool loop) override;
  void playedOneShot(AudioSource& s, const ClipPtr& c, float v) override;
  void stopped(AudioSource& s) override;
  void volumeChanged(AudioSource& s, float v) override;
  void pausedAll(bool paused) override;
  bool paused() const { return paused_; }
  const std::vector<Event>& events() const { return events_; }
  void clear() { events_.clear(); }
  // Events of a kind on a clip, in order.
  std::vector<Event> find(Kind k, const std::string& clip = "") const;

 private:
  void add(Kind k, AudioSource& s, const ClipPtr& c, float v, bool loop);
  Engine& engine_;
  std::vector<Event> events_;
  bool paused_ = false;
};

}  // namespace pc
