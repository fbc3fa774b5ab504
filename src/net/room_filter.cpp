/*
 * Compiles filter text into a flat vector of nodes and evaluates that tree against a property
 * list. parseRoomFilter primes a FilterParser, whose next() keeps one token of lookahead in tok;
 * the recursive-descent methods consume it and append nodes, children before parents, linked by
 * index. Failure travels up as false or -1 while the first message stays in error. The finished
 * vector then moves into a RoomFilter, whose matches() walks it from root_ without changing
 * anything.
 */
#include "net/room_filter.h"

#include <cctype>
#include <cstdint>

namespace pc::net {

namespace {
// Limits how deep parseNot may recurse; each NOT and each '(' adds a level. 32 parentheses around
// a comparison parse, a 33rd fails. Chains of AND or OR loop instead and add no level.
constexpr int kMaxDepth = 32;

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

enum class Tok { End, Ident, String, Int, LParen, RParen, And, Or, Not, Cmp };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier name or string contents
  int32_t number = 0;
  Op op = Op::Eq;
  size_t pos = 0;
};

// Only `a` is folded, so `b` must already be lower case. The unsigned char cast matters because
// std::tolower on a negative char is undefined.
bool iequals(std::string_view a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "end of filter";
    case Tok::Ident: return "'" + t.text + "'";
    case Tok::String: return "string '" + t.text + "'";
    case Tok::Int: return "number " + std::to_string(t.number);
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::And: return "AND";
    case Tok::Or: return "OR";
    case Tok::Not: return "NOT";
    case Tok::Cmp: return "comparison";
  }
  return "token";
}
}  // namespace

struct RoomFilter::Node {
  enum Kind { And, Or, Not, Compare } kind = Compare;
  explicit Node(Kind k) : kind(k) {}
  // Indices stay valid when the vector grows or moves into the RoomFilter; pointers to nodes would
  // not survive growth.
  int a = -1, b = -1;  // children (And, Or: both; Not: a)
  Op op = Op::Eq;
  // Compare operands: a property name or a literal.
  struct Operand {
    bool isProperty = false;
    std::string name;
    PropValue literal;
  } left, right;
};

struct FilterParser {
  // A view: the caller's text must outlive the parser. Tokens and nodes copy what they keep.
  std::string_view src;
  size_t pos = 0;
  Token tok;
  std::string error;
  std::vector<RoomFilter::Node> nodes;

  bool fail(std::string why, size_t at) {
    if (error.empty()) error = why + " at position " + std::to_string(at + 1);
    return false;
  }

  bool next() {
    while (pos < src.size() && std::isspace(static_cast<unsigned char>(src[pos]))) ++pos;
    tok = Token{};
    tok.pos = pos;
    if (pos >= src.size()) return true;
    char c = src[pos];
    if (c == '(') {
      tok.kind = Tok::LParen;
      ++pos;
      return true;
    }
    if (c == ')') {
      tok.kind = Tok::RParen;
      ++pos;
      return true;
    }
    if (c == '=' || c == '<' || c == '>') {
      tok.kind = Tok::Cmp;
      // '\0' stands in past the end, so a trailing '<' is read as Lt. The two-character operators
      // are tried first, or "<=" would split into Lt and Eq.
      char d = pos + 1 < src.size() ? src[pos + 1] : '\0';
      if (c == '=') {
        tok.op = Op::Eq;
        pos += 1;
      } else if (c == '<' && d == '>') {
        tok.op = Op::Ne;
        pos += 2;
      } else if (c == '<' && d == '=') {
        tok.op = Op::Le;
        pos += 2;
      } else if (c == '>' && d == '=') {
        tok.op = Op::Ge;
        pos += 2;
      } else if (c == '<') {
        tok.op = Op::Lt;
        pos += 1;
      } else {
        tok.op = Op::Gt;
        pos += 1;
      }
      return true;
    }
    if (c == '\'') {
      std::string s;
      ++pos;
      for (;;) {
        if (pos >= src.size()) return fail("unterminated string", tok.pos);
        // A doubled quote is one quote in the value, so 'it''s' gives it's; a single one ends the
        // string.
        if (src[pos] == '\'') {
          if (pos + 1 < src.size() && src[pos + 1] == '\'') {
            s += '\'';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        s += src[pos++];
      }
      tok.kind = Tok::String;
      tok.text = std::move(s);
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
      bool neg = c == '-';
      size_t p = pos + (neg ? 1 : 0);
      if (p >= src.size() || !std::isdigit(static_cast<unsigned char>(src[p]))) return fail("unexpected '-'", pos);
      int64_t v = 0;
      while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p]))) {
        v = v * 10 + (src[p] - '0');
        // Checked on each digit so v cannot overflow. One past INT32_MAX is let through for the
        // sake of -2147483648; without the minus, the check after the loop refuses it.
        if (v > int64_t(INT32_MAX) + 1) return fail("number out of range", pos);
        ++p;
      }
      if (neg) v = -v;
      if (v > INT32_MAX || v < INT32_MIN) return fail("number out of range", pos);
      // Refuses 12abc as a whole instead of reading 12 followed by a name.
      if (p < src.size() && (std::isalpha(static_cast<unsigned char>(src[p])) || src[p] == '_'))
        return fail("bad number", pos);
      tok.kind = Tok::Int;
      tok.number = int32_t(v);
      pos = p;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t p = pos;
      while (p < src.size() && (std::isalnum(static_cast<unsigned char>(src[p])) || src[p] == '_')) ++p;
      std::string_view word = src.substr(pos, p - pos);
      pos = p;
      if (iequals(word, "and"))
        tok.kind = Tok::And;
      else if (iequals(word, "or"))
        tok.kind = Tok::Or;
      else if (iequals(word, "not"))
        tok.kind = Tok::Not;
      else {
        tok.kind = Tok::Ident;
        tok.text = std::string(word);
      }
      return true;
    }
    return fail(std::string("unexpected character '") + c + "'", pos);
  }

  // RoomFilter befriends FilterParser, not parseRoomFilter, so its private members are set here.
  static RoomFilter finish(std::vector<RoomFilter::Node> nodes, int root) {
    RoomFilter f;
    f.nodes_ = std::move(nodes);
    f.root_ = root;
    return f;
  }

  int add(RoomFilter::Node n) {
    nodes.push_back(std::move(n));
    return int(nodes.size()) - 1;
  }

  // Returns the subtree's index, or -1 with error set. OR binds loosest: x = 1 OR y = 2 AND z = 3
  // stores the comparisons as 0, 1 and 2, And(1, 2) as 3 and Or(0, 3) as 4, the root.
  int parseOr(int depth) {
    int left = parseAnd(depth);
    while (left >= 0 && tok.kind == Tok::Or) {
      if (!next()) return -1;
      int right = parseAnd(depth);
      if (right < 0) return -1;
      RoomFilter::Node n(RoomFilter::Node::Or);
      n.a = left;
      n.b = right;
      left = add(std::move(n));
    }
    return left;
  }
  int parseAnd(int depth) {
    int left = parseNot(depth);
    while (left >= 0 && tok.kind == Tok::And) {
      if (!next()) return -1;
      int right = parseNot(depth);
      if (right < 0) return -1;
      RoomFilter::Node n(RoomFilter::Node::And);
      n.a = left;
      n.b = right;
      left = add(std::move(n));
    }
    return left;
  }
  // NOT covers one comparison or group: NOT a = 1 AND b = 2 means (NOT a = 1) AND b = 2. Both
  // nesting forms recurse through here, so one depth test covers them.
  int parseNot(int depth) {
    if (depth > kMaxDepth) {
      fail("filter nested too deeply", tok.pos);
      return -1;
    }
    if (tok.kind == Tok::Not) {
      if (!next()) return -1;
      int inner = parseNot(depth + 1);
      if (inner < 0) return -1;
      RoomFilter::Node n(RoomFilter::Node::Not);
      n.a = inner;
      return add(std::move(n));
    }
    if (tok.kind == Tok::LParen) {
      size_t open = tok.pos;
      if (!next()) return -1;
      int inner = parseOr(depth + 1);
      if (inner < 0) return -1;
      if (tok.kind != Tok::RParen) {
        fail("missing ')' for the '(' at position " + std::to_string(open + 1) + ", found " + describe(tok), tok.pos);
        return -1;
      }
      if (!next()) return -1;
      // Parentheses leave no node of their own; the child indices already express the grouping.
      return inner;
    }
    return parseComparison();
  }
  bool operand(RoomFilter::Node::Operand& o) {
    if (tok.kind == Tok::Ident) {
      o.isProperty = true;
      o.name = tok.text;
    } else if (tok.kind == Tok::String)
      o.literal = tok.text;
    else if (tok.kind == Tok::Int)
      o.literal = tok.number;
    else
      return fail("expected a property name, a string or a number, found " + describe(tok), tok.pos);
    return next();
  }
  // Takes exactly one operator. In 1 < size < 5 it stops before the second '<', which
  // parseRoomFilter then reports as unexpected at position 10.
  int parseComparison() {
    RoomFilter::Node n(RoomFilter::Node::Compare);
    if (!operand(n.left)) return -1;
    if (tok.kind != Tok::Cmp) {
      fail("expected =, <>, <, >, <= or >=, found " + describe(tok), tok.pos);
      return -1;
    }
    n.op = tok.op;
    if (!next()) return -1;
    if (!operand(n.right)) return -1;
    return add(std::move(n));
  }
};

// Defaulted here because Node is incomplete in the header, and destroying or moving the vector
// needs the full type.
RoomFilter::RoomFilter() = default;
RoomFilter::~RoomFilter() = default;
RoomFilter::RoomFilter(RoomFilter&&) noexcept = default;
RoomFilter& RoomFilter::operator=(RoomFilter&&) noexcept = default;

namespace {
// The pointer refers into the node or `props` and is good only while both live. Names match
// case-sensitively, and the first match wins.
const PropValue* resolve(const RoomFilter::Node::Operand& o, const Properties& props) {
  if (!o.isProperty) return &o.literal;
  for (const Property& p : props)
    if (p.key == o.name) return &p.value;
  return nullptr;
}

template <class T>
bool compare(const T& a, const T& b, Op op) {
  switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Gt: return a > b;
    case Op::Le: return a <= b;
    case Op::Ge: return a >= b;
  }
  return false;
}

bool eval(const std::vector<RoomFilter::Node>& nodes, int i, const Properties& props) {
  const RoomFilter::Node& n = nodes[size_t(i)];
  switch (n.kind) {
    case RoomFilter::Node::And: return eval(nodes, n.a, props) && eval(nodes, n.b, props);
    case RoomFilter::Node::Or: return eval(nodes, n.a, props) || eval(nodes, n.b, props);
    case RoomFilter::Node::Not: return !eval(nodes, n.a, props);
    case RoomFilter::Node::Compare: {
      const PropValue* l = resolve(n.left, props);
      const PropValue* r = resolve(n.right, props);
      // This applies even to <>: with an integer size, size <> 'four' is false, while NOT size =
      // 'four' is true.
      if (!l || !r || l->index() != r->index()) return false;
      if (auto* li = std::get_if<int32_t>(l)) return compare(*li, std::get<int32_t>(*r), n.op);
      return compare(std::get<std::string>(*l), std::get<std::string>(*r), n.op);
    }
  }
  return false;
}
}  // namespace

bool RoomFilter::matches(const Properties& lobbyProperties) const {
  return root_ < 0 || eval(nodes_, root_, lobbyProperties);
}

// On failure out.filter stays the default one, which matches every room, so callers must test ok()
// before using it.
FilterResult parseRoomFilter(std::string_view text) {
  FilterResult out;
  if (text.size() > kMaxFilterBytes) {
    out.error = "filter longer than " + std::to_string(kMaxFilterBytes) + " bytes";
    return out;
  }
  FilterParser p;
  p.src = text;
  if (!p.next()) {
    out.error = p.error;
    return out;
  }
  if (p.tok.kind == Tok::End) return out;  // blank: every room
  int root = p.parseOr(0);
  // parseOr stops at the first token it cannot use, so leftovers such as a stray ')' are caught
  // here.
  if (root >= 0 && p.tok.kind != Tok::End) p.fail("unexpected " + describe(p.tok), p.tok.pos);
  if (!p.error.empty()) {
    out.error = "bad filter: " + p.error;
    return out;
  }
  out.filter = FilterParser::finish(std::move(p.nodes), root);
  return out;
}

}  // namespace pc::net
