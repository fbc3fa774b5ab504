#pragma once
// Several messages travel in one transport packet, each framed by a u16 length: packing is what
// lets one server thread move hundreds of thousands of messages per second.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/messages.h"

namespace pc::net {

// Collects framed messages into packets of about kPackTargetBytes.
class Packer {
 public:
  // Appends one already encoded message (kind byte first).
  void addEncoded(const uint8_t* data, size_t size);
  void add(const Message& m);
  bool empty() const { return packets_.empty(); }
  size_t messageCount() const { return messages_; }
  // The finished packets, in order; the packer is empty afterwards.
  std::vector<std::vector<uint8_t>> take();

 private:
  std::vector<std::vector<uint8_t>> packets_;
  size_t messages_ = 0;
  ByteWriter scratch_;
};

// Appends one encoded message (kind byte first) to `packet` behind its u16 length.
void appendFrame(std::vector<uint8_t>& packet, const uint8_t* data, size_t size);
// One packet that frames every message in order, however large it grows (the Packer splits at
// kPackTargetBytes; this is for senders that mean to put a packet's limits to the test).
std::vector<uint8_t> framePacket(const std::vector<Message>& messages);

// Calls `fn` for every framed message of a packet, in order, and stops at the first malformed
// frame. Returns an empty string, or why the packet is not well framed (with its drop reason).
struct FrameError {
  std::string text;
  DropReason reason = DropReason::None;
  explicit operator bool() const { return reason != DropReason::None; }
};
// `maxMessage` is the sender's message limit; `fn` returns false to stop early.
FrameError forEachFrame(const uint8_t* data, size_t size, size_t maxMessage,
                        const std::function<bool(const uint8_t* msg, size_t len)>& fn);

// Encodes a message and decodes it again: an empty string when it is within every limit, else
// the error the server would answer with (senders check before they send).
std::string checkLimits(const Message& m, size_t maxSize = kMaxMessageBytes);
// The encoded size of a message, kind byte included.
size_t encodedSize(const Message& m);

}  // namespace pc::net
