#pragma once
// Four floats at a time: SSE2 on x86-64, WebAssembly SIMD when the browser build enables it,
// plain scalar code otherwise. One source for every target, with the same results bit for bit:
// min and max keep std::min / std::max semantics (the first operand when either is NaN), no
// fused multiply-add, and comparisons give all-ones lanes.
#include <cstdint>
#include <cstring>

#if defined(PC_SIMD4_SCALAR)
// the scalar path on any target (to test it natively)
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PC_SIMD4_SSE2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PC_SIMD4_WASM 1
#endif

namespace pc::simd {

#if defined(PC_SIMD4_SSE2)

struct F4 {
  __m128 v;
};
inline F4 load(const float* p) { return {_mm_loadu_ps(p)}; }
inline F4 splat(float x) { return {_mm_set1_ps(x)}; }
inline F4 zero() { return {_mm_setzero_ps()}; }
// Lanes a, b, c, d from registers (a load of floats just stored one by one would stall).
inline F4 set(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
// std::min(a, b) is (b < a) ? b : a; minps(x, y) is (x < y) ? x : y.
inline F4 min(F4 a, F4 b) { return {_mm_min_ps(b.v, a.v)}; }
inline F4 max(F4 a, F4 b) { return {_mm_max_ps(b.v, a.v)}; }
inline F4 le(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline F4 ge(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline F4 lt(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline F4 gt(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline F4 operator&(F4 a, F4 b) { return {_mm_and_ps(a.v, b.v)}; }
// a & ~b
inline F4 andNot(F4 a, F4 b) { return {_mm_andnot_ps(b.v, a.v)}; }
inline F4 operator|(F4 a, F4 b) { return {_mm_or_ps(a.v, b.v)}; }
inline F4 eq(F4 a, F4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
// Bit i set when lane i is all ones.
inline int mask(F4 a) { return _mm_movemask_ps(a.v); }
inline void store(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
// floor of each lane as an int (lanes inside int range): truncation, then one less where that
// rounded up.
inline void floorToInt(F4 a, int32_t* out) {
  __m128i t = _mm_cvttps_epi32(a.v);
  __m128i up = _mm_castps_si128(_mm_cmplt_ps(a.v, _mm_cvtepi32_ps(t)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(t, up));
}

#elif defined(PC_SIMD4_WASM)

struct F4 {
  v128_t v;
};
inline F4 load(const float* p) { return {wasm_v128_load(p)}; }
inline F4 splat(float x) { return {wasm_f32x4_splat(x)}; }
inline F4 zero() { return {wasm_f32x4_const(0.f, 0.f, 0.f, 0.f)}; }
inline F4 set(float a, float b, float c, float d) { return {wasm_f32x4_make(a, b, c, d)}; }
inline F4 operator+(F4 a, F4 b) { return {wasm_f32x4_add(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {wasm_f32x4_sub(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {wasm_f32x4_mul(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {wasm_f32x4_div(a.v, b.v)}; }
// pmin(a, b) is (b < a) ? b : a, as std::min.
inline F4 min(F4 a, F4 b) { return {wasm_f32x4_pmin(a.v, b.v)}; }
inline F4 max(F4 a, F4 b) { return {wasm_f32x4_pmax(a.v, b.v)}; }
inline F4 le(F4 a, F4 b) { return {wasm_f32x4_le(a.v, b.v)}; }
inline F4 ge(F4 a, F4 b) { return {wasm_f32x4_ge(a.v, b.v)}; }
inline F4 lt(F4 a, F4 b) { return {wasm_f32x4_lt(a.v, b.v)}; }
inline F4 gt(F4 a, F4 b) { return {wasm_f32x4_gt(a.v, b.v)}; }
inline F4 operator&(F4 a, F4 b) { return {wasm_v128_and(a.v, b.v)}; }
inline F4 andNot(F4 a, F4 b) { return {wasm_v128_andnot(a.v, b.v)}; }
inline F4 operator|(F4 a, F4 b) { return {wasm_v128_or(a.v, b.v)}; }
inline F4 eq(F4 a, F4 b) { return {wasm_f32x4_eq(a.v, b.v)}; }
inline int mask(F4 a) { return static_cast<int>(wasm_i32x4_bitmask(a.v)); }
inline void store(float* p, F4 a) { wasm_v128_store(p, a.v); }
inline void floorToInt(F4 a, int32_t* out) {
  v128_t t = wasm_i32x4_trunc_sat_f32x4(a.v);
  v128_t up = wasm_f32x4_lt(a.v, wasm_f32x4_convert_i32x4(t));
  wasm_v128_store(out, wasm_i32x4_add(t, up));
}

#else

struct F4 {
  float v[4];
};
inline F4 load(const float* p) {
  F4 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline F4 splat(float x) { return {{x, x, x, x}}; }
inline F4 zero() { return {{0.f, 0.f, 0.f, 0.f}}; }
inline F4 set(float a, float b, float c, float d) { return {{a, b, c, d}}; }
template <class Op>
inline F4 each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline float bits(bool on) {
  uint32_t u = on ? 0xffffffffu : 0u;
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
inline uint32_t raw(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline F4 operator+(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return x + y; });
}
inline F4 operator-(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return x - y; });
}
inline F4 operator*(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return x * y; });
}
inline F4 operator/(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return x / y; });
}
inline F4 min(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return y < x ? y : x; });
}
inline F4 max(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return x < y ? y : x; });
}
inline F4 le(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return bits(x <= y); });
}
inline F4 ge(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return bits(x >= y); });
}
inline F4 lt(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return bits(x < y); });
}
inline F4 gt(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return bits(x > y); });
}
inline F4 andNot(F4 a, F4 b) {
  return each(a, b, [](float x, float y) {
    uint32_t u = raw(x) & ~raw(y);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  });
}
inline F4 operator&(F4 a, F4 b) {
  return each(a, b, [](float x, float y) {
    uint32_t u = raw(x) & raw(y);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  });
}
inline F4 operator|(F4 a, F4 b) {
  return each(a, b, [](float x, float y) {
    uint32_t u = raw(x) | raw(y);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  });
}
inline F4 eq(F4 a, F4 b) {
  return each(a, b, [](float x, float y) { return bits(x == y); });
}
inline int mask(F4 a) {
  int m = 0;
  for (int i = 0; i < 4; ++i) m |= static_cast<int>(raw(a.v[i]) >> 31) << i;
  return m;
}
inline void store(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline void floorToInt(F4 a, int32_t* out) {
  for (int i = 0; i < 4; ++i) {
    int32_t t = static_cast<int32_t>(a.v[i]);
    out[i] = a.v[i] < static_cast<float>(t) ? t - 1 : t;
  }
}

#endif

}  // namespace pc::simd
