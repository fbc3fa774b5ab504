/*
 * Computes the game's sounds as mono float samples and caches them by name. Each sound function
 * fills a silent buffer, mostly by mixing in tones and noise bursts, and normalizes it last, so
 * the gains inside it matter only relative to one another. synthesizeClip picks the function by
 * name and make wraps the samples in a clip. SynthSoundLibrary does this once per name and keeps
 * the result; synthesizeAll fills that cache ahead of use. Noise comes from fixed seeds, so a
 * sound comes out the same on each run.
 */
#include "game/art/synth_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace art {
namespace {

constexpr float kTau = 2 * pc::kPi;
constexpr float kRate = static_cast<float>(kSampleRate);

struct Noise {
  uint32_t s;
  // Xorshift would stay at zero forever, so the lowest bit is forced on. Seeds 12 and 13 therefore
  // give the same noise.
  explicit Noise(uint32_t seed) : s(seed | 1u) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xffff) / 32768.f - 1.f;
  }
};

using Buffer = std::vector<float>;

Buffer silence(float seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.f); }
int at(float seconds) { return static_cast<int>(seconds * kRate); }

// These waves take a phase in cycles, not radians, and expect it to be zero or more.
float square(float ph) { return std::fmod(ph, 1.f) < 0.5f ? 1.f : -1.f; }
float triangle(float ph) {
  float p = std::fmod(ph, 1.f);
  return 4.f * std::fabs(p - 0.5f) - 1.f;
}
float saw(float ph) { return 2.f * std::fmod(ph, 1.f) - 1.f; }
// Note 69 is 440 Hz and 12 semitones double it: 81 gives 880 Hz.
float midiHz(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

// A tone of `seconds` added at `start`, frequency sliding from f0 to f1, with a quick attack and
// an exponential decay. wave: 0 sine, 1 square, 2 triangle, 3 saw.
void tone(Buffer& b, float start, float seconds, float f0, float f1, float gain, int wave, float decay = 6.f,
          float attack = 0.005f) {
  int s0 = at(start), n = at(seconds);
  float ph = 0;
  for (int i = 0; i < n && s0 + i < static_cast<int>(b.size()); ++i) {
    float t = static_cast<float>(i) / kRate;
    float f = f0 + (f1 - f0) * (t / seconds);
    // Summing the phase step by step keeps the wave continuous while f slides; using f * t instead
    // would bend the pitch too far.
    ph += f / kRate;
    float w = wave == 0 ? std::sin(kTau * ph) : wave == 1 ? square(ph) : wave == 2 ? triangle(ph) : saw(ph);
    // Rises from zero over attack seconds while decaying: with decay 6, a factor of 0.37 remains
    // after 1/6 s.
    float env = std::min(1.f, t / attack) * std::exp(-decay * t);
    float tail = std::min(1.f, (seconds - t) / 0.01f);  // no click at the end
    if (s0 + i >= 0) b[static_cast<size_t>(s0 + i)] += w * env * tail * gain;
  }
}

// White noise through a low-pass and a decay. Smoothing near 1 keeps it bright and a small value
// leaves a dull rumble; start must be zero or more, as the index has no lower check.
void noiseBurst(Buffer& b, float start, float seconds, float gain, float decay, float smoothing, uint32_t seed) {
  Noise n(seed);
  int s0 = at(start), len = at(seconds);
  float lp = 0;
  for (int i = 0; i < len && s0 + i < static_cast<int>(b.size()); ++i) {
    float t = static_cast<float>(i) / kRate;
    lp += (n.next() - lp) * smoothing;
    b[static_cast<size_t>(s0 + i)] += lp * gain * std::exp(-decay * t) * std::min(1.f, (seconds - t) / 0.01f);
  }
}

// Scales the loudest sample to peak; an all-silent buffer is left alone, since dividing by 0 would
// ruin it.
void normalize(Buffer& b, float peak) {
  float m = 0;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : b) v *= peak / m;
}

Buffer buttonClick() {
  Buffer b = silence(0.12f);
  tone(b, 0, 0.06f, 1400, 900, 0.6f, 2, 40);
  tone(b, 0.012f, 0.08f, 2100, 1800, 0.3f, 0, 45);
  normalize(b, 0.6f);
  return b;
}

Buffer coinChime() {
  Buffer b = silence(0.5f);
  tone(b, 0, 0.12f, midiHz(83), midiHz(83), 0.5f, 1, 14);    // B5
  tone(b, 0.07f, 0.4f, midiHz(88), midiHz(88), 0.5f, 1, 7);  // E6
  tone(b, 0.07f, 0.4f, midiHz(100), midiHz(100), 0.12f, 0, 9);
  normalize(b, 0.5f);
  return b;
}

Buffer unlockFanfare() {
  Buffer b = silence(1.3f);
  // C, E, G and C again, 0.11 s apart; the last rings for 0.9 s while the two tones after the loop
  // complete the chord.
  const float notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    float st = 0.11f * static_cast<float>(i);
    float len = i == 3 ? 0.9f : 0.2f;
    tone(b, st, len, midiHz(notes[i]), midiHz(notes[i]), 0.4f, 1, i == 3 ? 3.f : 8.f);
    tone(b, st, len, midiHz(notes[i] + 12), midiHz(notes[i] + 12), 0.15f, 2, i == 3 ? 3.f : 8.f);
  }
  tone(b, 0.33f, 0.9f, midiHz(76), midiHz(76), 0.25f, 2, 3);
  tone(b, 0.33f, 0.9f, midiHz(79), midiHz(79), 0.25f, 2, 3);
  normalize(b, 0.6f);
  return b;
}

Buffer gameOverSting() {
  Buffer b = silence(1.6f);
  const float notes[] = {67, 66, 65, 62};
  for (int i = 0; i < 4; ++i) {
    float st = 0.22f * static_cast<float>(i);
    float len = i == 3 ? 0.9f : 0.24f;
    float f = midiHz(notes[i]);
    // The last note sags by 6 percent and its octave below follows: 0.47 is half of 0.94.
    tone(b, st, len, f, i == 3 ? f * 0.94f : f, 0.45f, 1, i == 3 ? 2.5f : 5.f, 0.01f);
    tone(b, st, len, f * 0.5f, i == 3 ? f * 0.47f : f * 0.5f, 0.3f, 2, i == 3 ? 2.5f : 5.f, 0.01f);
  }
  normalize(b, 0.6f);
  return b;
}

Buffer blast() {
  Buffer b = silence(1.f);
  noiseBurst(b, 0, 1.f, 1.f, 4.5f, 0.25f, 99);
  noiseBurst(b, 0, 0.25f, 0.6f, 12.f, 0.9f, 7);
  tone(b, 0, 0.6f, 120, 35, 0.9f, 0, 5, 0.002f);
  normalize(b, 0.8f);
  return b;
}

// The walking loop: soft quick footsteps and a little cluck, seamless at the loop point.
Buffer walking() {
  Buffer b = silence(0.8f);
  for (int i = 0; i < 4; ++i) {
    float st = 0.2f * static_cast<float>(i);
    noiseBurst(b, st, 0.05f, 0.5f, 60.f, 0.35f, 11u + static_cast<uint32_t>(i));
    tone(b, st, 0.05f, 260, 140, 0.35f, 0, 50);
  }
  tone(b, 0.42f, 0.09f, 620, 880, 0.18f, 3, 18, 0.01f);
  normalize(b, 0.4f);
  return b;
}

Buffer heartbeat() {
  Buffer b = silence(1.f);
  // Two thuds 0.24 s apart, the second weaker; the remaining time is silent, so looping the clip
  // gives a steady pulse.
  for (float st : {0.f, 0.24f}) {
    tone(b, st, 0.18f, 70, 45, st == 0 ? 1.f : 0.7f, 0, 16, 0.004f);
    noiseBurst(b, st, 0.04f, 0.1f, 60, 0.1f, 5);
  }
  normalize(b, 0.7f);
  return b;
}

// Three different squawks of a dying chicken.
Buffer deathCry(int which) {
  Buffer b = silence(0.6f);
  float base = 700.f + 180.f * static_cast<float>(which);
  int n = at(0.5f);
  float ph = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    // Falls from 1.2 to 0.85 times base over the half second, with a 6 percent warble on top.
    float f = base * (1.2f - 0.7f * t) * (1 + 0.06f * std::sin(kTau * (28.f + 6.f * static_cast<float>(which)) * t));
    ph += f / kRate;
    // Cry 1 dips to a fifth between 0.16 and 0.2 s, which splits it into two calls.
    float env = std::min(1.f, t / 0.02f) * std::exp(-4.f * t) * (which == 1 && t > 0.16f && t < 0.2f ? 0.2f : 1.f);
    b[static_cast<size_t>(i)] += (0.6f * saw(ph) + 0.4f * square(ph * 0.5f)) * env;
  }
  // Soften the buzz.
  float lp = 0;
  // Filter before the noise is added, so that the breathy start stays sharp.
  for (float& v : b) v = lp += (v - lp) * 0.35f;
  noiseBurst(b, 0, 0.15f, 0.15f, 20, 0.6f, 31u + static_cast<uint32_t>(which));
  normalize(b, 0.55f);
  return b;
}

// An engine hum that loops without a seam: every partial fits a whole number of cycles in 1 s.
Buffer carEngine(int kind) {
  Buffer b = silence(1.f);
  const float fundamentals[] = {52, 60, 44, 36};
  // The fundamentals are even, so the square at half of one also completes whole cycles in 1 s: 52
  // gives 26.
  float f = fundamentals[std::clamp(kind, 0, 3)];
  float lp = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float v = 0.6f * saw(f * t) + 0.3f * square(f * 0.5f * t) + 0.15f * std::sin(kTau * 4 * f * t);
    v *= 0.8f + 0.2f * std::sin(kTau * 6.f * t);
    lp += (v - lp) * 0.08f;
    b[i] = lp;
  }
  normalize(b, 0.3f);
  return b;
}

// The background music: a cheerful 16-bar loop at 120 beats a minute (32 s).
Buffer music() {
  const float beat = 0.5f;
  const int bars = 16;
  // 16 bars of 4 beats at 0.5 s make 32 s, the length the silent library gives bg.
  Buffer b = silence(static_cast<float>(bars) * 4 * beat);
  // I - V - vi - IV in C, twice per 8 bars; the melody differs in the second half.
  const int roots[4] = {48, 55, 57, 53};
  // Semitones from root to third: 3 makes the chord on 57 minor, the others are major.
  const int thirds[4] = {4, 4, 3, 4};
  const int melodyA[16] = {76, 74, 72, 74, 76, 76, 76, -1, 74, 74, 76, 79, 79, -1, 77, 76};
  const int melodyB[16] = {72, 74, 76, 77, 79, 77, 76, 74, 72, -1, 76, 74, 72, 71, 72, -1};
  for (int bar = 0; bar < bars; ++bar) {
    float bs = static_cast<float>(bar) * 4 * beat;
    int chord = bar % 4;
    float root = static_cast<float>(roots[chord]);
    // Bass: root on beats 1 and 3, fifth on 2 and 4.
    for (int q = 0; q < 4; ++q)
      tone(b, bs + static_cast<float>(q) * beat, beat * 0.9f, midiHz(root - 12 + (q % 2 ? 7.f : 0.f)),
           midiHz(root - 12 + (q % 2 ? 7.f : 0.f)), 0.5f, 2, 4);
    // Arpeggio in eighths.
    const float arp[4] = {0, static_cast<float>(thirds[chord]), 7, 12};
    for (int e = 0; e < 8; ++e)
      tone(b, bs + static_cast<float>(e) * beat / 2, beat * 0.45f, midiHz(root + 12 + arp[e % 4]),
           midiHz(root + 12 + arp[e % 4]), 0.12f, 1, 10);
    // Melody in quarters from the second bar of each phrase.
    const int* mel = (bar / 8) % 2 ? melodyB : melodyA;
    // The first bar of each 8 has no melody. Bar 1 starts at entry 4 and bar 4 at entry 0; a
    // negative entry is a rest.
    for (int q = 0; q < 4 && bar % 8 >= 1; ++q) {
      int idx = ((bar % 4) * 4 + q) % 16;
      if (mel[idx] < 0) continue;
      float fq = midiHz(static_cast<float>(mel[idx]));
      tone(b, bs + static_cast<float>(q) * beat, beat * 0.95f, fq, fq, 0.22f, 2, 3);
      tone(b, bs + static_cast<float>(q) * beat, beat * 0.5f, fq * 2, fq * 2, 0.05f, 1, 8);
    }
    // Drums: kick on 1 and 3, snare on 2 and 4, hats on eighths.
    for (int q = 0; q < 4; ++q) {
      float st = bs + static_cast<float>(q) * beat;
      if (q % 2 == 0)
        tone(b, st, 0.2f, 140, 45, 0.8f, 0, 14, 0.002f);
      else
        noiseBurst(b, st, 0.15f, 0.35f, 22, 0.5f, 17u + static_cast<uint32_t>(bar * 4 + q));
      noiseBurst(b, st, 0.04f, 0.12f, 70, 0.95f, 101u + static_cast<uint32_t>(bar * 8 + q * 2));
      noiseBurst(b, st + beat / 2, 0.04f, 0.1f, 70, 0.95f, 203u + static_cast<uint32_t>(bar * 8 + q * 2));
    }
  }
  normalize(b, 0.4f);
  return b;
}

std::shared_ptr<pc::AudioClip> make(const std::string& name, Buffer samples) {
  auto c = std::make_shared<pc::AudioClip>();
  c->name = name;
  c->sampleRate = kSampleRate;
  // Read the size before the move below empties samples.
  c->length = static_cast<float>(samples.size()) / kRate;
  c->samples = std::move(samples);
  return c;
}

}  // namespace

std::shared_ptr<pc::AudioClip> synthesizeClip(const std::string& name) {
  namespace k = game::clips;
  if (name == k::bg) return make(name, music());
  if (name == k::button) return make(name, buttonClick());
  if (name == k::gameOver) return make(name, gameOverSting());
  if (name == k::unlock) return make(name, unlockFanfare());
  if (name == k::chicken) return make(name, walking());
  if (name == k::heartbeat) return make(name, heartbeat());
  if (name == k::blast) return make(name, blast());
  if (name == k::coin) return make(name, coinChime());
  for (int i = 0; i < k::kAiDeathCount; ++i)
    if (name == k::aiDeath(i)) return make(name, deathCry(i));
  for (int i = 0; i < k::kCarEngineCount; ++i)
    if (name == k::carEngine(i)) return make(name, carEngine(i));
  return nullptr;
}

pc::ClipPtr SynthSoundLibrary::clip(const std::string& name) {
  // Held through the synthesis: a second thread asking for the same clip waits and gets the cached
  // one instead of building it twice.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  pc::ClipPtr c = synthesizeClip(name);
  if (!c) {
    auto silent = std::make_shared<pc::AudioClip>();
    silent->name = name;
    silent->length = 1.f;
    c = silent;
  }
  // Fallback clips are cached as well, so one name keeps returning the same object.
  clips_[name] = c;
  return c;
}

// Takes no lock itself: clip locks mutex_ on each call, and holding it here as well would lock a
// non-recursive mutex twice.
void SynthSoundLibrary::synthesizeAll() {
  namespace k = game::clips;
  for (const char* n : {k::bg, k::button, k::gameOver, k::unlock, k::chicken, k::heartbeat, k::blast, k::coin}) clip(n);
  for (int i = 0; i < k::kAiDeathCount; ++i) clip(k::aiDeath(i));
  for (int i = 0; i < k::kCarEngineCount; ++i) clip(k::carEngine(i));
}

}  // namespace art
