/*
 * Steps a 64-bit linear congruential state and scrambles the old state into 32 bits, from which
 * the integer and real ranges are drawn.
 */
#include "engine/random.h"

namespace pc {

void Random::setSeed(uint32_t seed) {
  state_ = 0;
  // The increment must be odd for the full period; seed 3 gives 7.
  inc_ = (static_cast<uint64_t>(seed) << 1u) | 1u;
  next();
  state_ += 0x853c49e6748fea9bULL ^ (static_cast<uint64_t>(seed) * 0x9e3779b97f4a7c15ULL);
  next();
}

uint32_t Random::next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask turns a shift by 32, undefined when rot is 0, into 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::range(int32_t a, int32_t b) {
  if (a > b) {
    int32_t t = a;
    a = b;
    b = t;
  }
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a)) + 1u;
  if (span > 0xffffffffULL) return static_cast<int32_t>(next());
  auto s = static_cast<uint32_t>(span);
  // Rejection sampling keeps every value equally likely.
  uint32_t limit = static_cast<uint32_t>(0x100000000ULL - (0x100000000ULL % s)) - 1u;
  uint32_t r;
  // For a span of 10, draws above 4294967289 are repeated; a power-of-two span accepts all.
  do { r = next(); } while (limit != 0xffffffffu && r > limit);
  return static_cast<int32_t>(static_cast<int64_t>(a) + static_cast<int64_t>(r % s));
}

float Random::value() { return static_cast<float>(next() >> 8) / 16777215.0f; }

float Random::range(float a, float b) { return a + (b - a) * value(); }

}  // namespace pc
