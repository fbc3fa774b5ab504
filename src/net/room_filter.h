#pragma once
// SQL-style room-list filters ("C0 = 'betNumber0' AND (size >= 2 OR NOT open = 1)"), parsed into
// a small tree and evaluated against a room's lobby-visible properties. The text never reaches
// a database; anything outside the grammar is an error with its position.
//
//   expr       := andExpr { OR andExpr }
//   andExpr    := notExpr { AND notExpr }
//   notExpr    := NOT notExpr | '(' expr ')' | comparison
//   comparison := operand ( = | <> | < | > | <= | >= ) operand
//   operand    := property name | 'string' ('' inside is a quote) | integer
//
// Keywords are case-insensitive. A property the room does not show in the lobby, or a comparison
// of an integer with a string, is false (and NOT of it true).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/messages.h"

namespace pc::net {

class RoomFilter {
 public:
  struct Node;

  // An empty (or blank) text gives a filter that matches every room.
  RoomFilter();
  ~RoomFilter();
  RoomFilter(RoomFilter&&) noexcept;
  RoomFilter& operator=(RoomFilter&&) noexcept;

  bool matches(const Properties& lobbyProperties) const;

 private:
  friend struct FilterParser;
  std::vector<Node> nodes_;  // nodes_[root_] is the tree's root; -1 matches everything
  int root_ = -1;
};

// A parsed filter, or the reason the text is not one.
struct FilterResult {
  RoomFilter filter;
  std::string error;  // empty when the text parsed
  bool ok() const { return error.empty(); }
};
FilterResult parseRoomFilter(std::string_view text);

}  // namespace pc::net
