/*
 * Packs messages into packets as frames of a two-byte length and the encoded bytes, and walks such
 * packets again on receipt. Packer::add encodes into a reused scratch buffer, addEncoded picks the
 * packet, and appendFrame writes the frame, as it does for framePacket. forEachFrame reads the
 * same layout and passes on pointers into the caller's buffer, without copying.
 */
#include "net/framing.h"

namespace pc::net {

void Packer::addEncoded(const uint8_t* data, size_t size) {
  // The 2 counts the length prefix. A message is not split, so one above the target gets a packet
  // to itself.
  if (packets_.empty() || packets_.back().size() + 2 + size > kPackTargetBytes) {
    packets_.emplace_back();
    packets_.back().reserve(kPackTargetBytes + 64);
  }
  appendFrame(packets_.back(), data, size);
  ++messages_;
}

void Packer::add(const Message& m) {
  scratch_.clear();
  encode(m, scratch_);
  addEncoded(scratch_.data(), scratch_.size());
}

void appendFrame(std::vector<uint8_t>& packet, const uint8_t* data, size_t size) {
  // Low byte first: 300 is written as 44, 1 and read back as 44 + 256. The size must fit 16 bits.
  packet.push_back(uint8_t(size));
  packet.push_back(uint8_t(size >> 8));
  packet.insert(packet.end(), data, data + size);
}

std::vector<uint8_t> framePacket(const std::vector<Message>& messages) {
  std::vector<uint8_t> packet;
  ByteWriter w;
  for (const Message& m : messages) {
    w.clear();
    encode(m, w);
    appendFrame(packet, w.data(), w.size());
  }
  return packet;
}

std::vector<std::vector<uint8_t>> Packer::take() {
  messages_ = 0;
  return std::move(packets_);
}

FrameError forEachFrame(const uint8_t* data, size_t size, size_t maxMessage,
                        const std::function<bool(const uint8_t*, size_t)>& fn) {
  if (size > kMaxPacketBytes)
    return {"packet of " + std::to_string(size) + " bytes (limit " + std::to_string(kMaxPacketBytes) + ")",
            DropReason::Oversized};
  size_t pos = 0, count = 0;
  while (pos < size) {
    if (size - pos < 2) return {"truncated frame header", DropReason::Malformed};
    size_t len = size_t(data[pos]) | (size_t(data[pos + 1]) << 8);
    pos += 2;
    if (len > maxMessage)
      return {"message of " + std::to_string(len) + " bytes (limit " + std::to_string(maxMessage) + ")",
              DropReason::Oversized};
    // A zero length is refused since even the smallest message has its kind byte. Frames before a
    // bad one have already reached `fn`.
    if (len == 0 || len > size - pos) return {"truncated frame", DropReason::Malformed};
    if (++count > kMaxMessagesPerPacket) return {"too many messages in one packet", DropReason::Malformed};
    // Stopping early is no error, and the rest of the packet stays unchecked.
    if (!fn(data + pos, len)) return {};
    pos += len;
  }
  return {};
}

std::string checkLimits(const Message& m, size_t maxSize) {
  ByteWriter w;
  encode(m, w);
  Decoded d = decode(w.data(), w.size(), maxSize);
  return d.message ? std::string() : d.error;
}

size_t encodedSize(const Message& m) {
  ByteWriter w;
  encode(m, w);
  return w.size();
}

}  // namespace pc::net
