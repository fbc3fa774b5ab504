#pragma once
// Why the server dropped a peer: the transport's disconnect code, and the decoder's reason when
// bytes are not a message.
#include <cstdint>

namespace pc::net {

enum class DropReason : uint32_t {
  None = 0,
  Malformed = 1,
  Oversized = 2,
  TooManyArgs = 3,
  StringTooLong = 4,
  Flood = 5,
  NotInRoom = 6,
  NotOwner = 7,
  BufferFull = 8,
  Protocol = 9,  // a message out of order (no hello first, wrong version, server-only kind)
  Shutdown = 10,
};
const char* dropReasonName(DropReason r);

}  // namespace pc::net
