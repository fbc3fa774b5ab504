#pragma once
// Little-endian byte writer and bounds-checked reader for the wire format.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "net/drop_reason.h"

namespace pc::net {

// Appends values to a growing byte buffer.
class ByteWriter {
 public:
  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) {
    buf_.push_back(uint8_t(v));
    buf_.push_back(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(uint8_t(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  // A string: u16 byte length, then the bytes (the caller keeps lengths within the limits).
  void str(std::string_view s) {
    u16(uint16_t(s.size()));
    buf_.insert(buf_.end(), s.begin(), s.end());
  }
  void bytes(const uint8_t* p, size_t n) { buf_.insert(buf_.end(), p, p + n); }
  // Overwrites a u16 written earlier at `at`.
  void patchU16(size_t at, uint16_t v) {
    buf_[at] = uint8_t(v);
    buf_[at + 1] = uint8_t(v >> 8);
  }

  size_t size() const { return buf_.size(); }
  const uint8_t* data() const { return buf_.data(); }
  std::vector<uint8_t>& buffer() { return buf_; }
  void clear() { buf_.clear(); }

 private:
  std::vector<uint8_t> buf_;
};

// Reads values from a byte range; any read past the end, or a string over its limit, sets a
// sticky failure (a reason code and a line for the log) and returns zero values, so decoders
// check ok() once at the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}

  uint8_t u8() {
    if (!need(1)) return 0;
    return p_[pos_++];
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = uint16_t(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  int32_t i32() { return int32_t(u32()); }
  float f32() {
    uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  // A string of at most `maxBytes` bytes.
  std::string str(size_t maxBytes, const char* what) {
    uint16_t n = u16();
    if (!ok_) return {};
    if (n > maxBytes) {
      fail(DropReason::StringTooLong, std::string(what) + " longer than " + std::to_string(maxBytes) + " bytes");
      return {};
    }
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return s;
  }

  // The first failure sticks.
  void fail(DropReason reason, std::string why) {
    if (ok_) {
      reason_ = reason;
      error_ = std::move(why);
    }
    ok_ = false;
  }
  bool ok() const { return ok_; }
  DropReason reason() const { return reason_; }
  const std::string& error() const { return error_; }
  size_t remaining() const { return ok_ ? n_ - pos_ : 0; }
  bool atEnd() const { return ok_ && pos_ == n_; }

 private:
  bool need(size_t k) {
    if (!ok_) return false;
    if (n_ - pos_ < k) {
      fail(DropReason::Malformed, "message truncated");
      return false;
    }
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
  DropReason reason_ = DropReason::None;
  std::string error_;
};

}  // namespace pc::net
