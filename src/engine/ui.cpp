/*
 * Widget behaviour: rich text cut down to its visible characters, button clicks, and the editing
 * of input fields. Text given to setText passes through acceptedText, which decodes it one UTF-8
 * character at a time with utf8At, and reaches the listeners only if the result differs from the
 * stored text.
 */
#include "engine/ui.h"

namespace pc {

std::string stripRichText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      size_t close = s.find('>', i);
      if (close != std::string::npos) {
        std::string_view tag(s.data() + i + 1, close - i - 1);
        if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
        bool known = tag.rfind("color", 0) == 0 || tag == "b" || tag == "i" || tag.rfind("size", 0) == 0;
        // Unknown tags and a lone '<' stay as text: "<b>2 < 3</b>" gives "2 < 3".
        if (known) {
          i = close;
          continue;
        }
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  auto listeners = onClick;  // a listener may rebuild the list
  for (auto& fn : listeners) fn();
  return true;
}

namespace {
// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 for a malformed one.
size_t utf8At(const std::string& s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) >> 6) != 0x2) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b(i + k) & 0x3f);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};  // overlong forms are malformed
  if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}
}  // namespace

std::string InputField::acceptedText(const std::string& t, int characterLimit) {
  std::string out;
  out.reserve(t.size());
  int characters = 0;
  for (size_t i = 0; i < t.size();) {
    char32_t cp = 0;
    size_t n = utf8At(t, i, cp);
    if (n == 0) {  // a stray byte is dropped, never half a character kept
      ++i;
      continue;
    }
    const bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029;
    if (!control) {
      // Tested after the control check, so refused characters do not use up the limit.
      if (characterLimit > 0 && characters == characterLimit) break;
      out.append(t, i, n);
      ++characters;
    }
    i += n;
  }
  return out;
}

void InputField::setText(const std::string& t) {
  std::string v = acceptedText(t, characterLimit);
  if (v == text_) return;
  // Stored before the listeners run, so text() already gives them the new value.
  text_ = v;
  auto listeners = onValueChanged;
  for (auto& fn : listeners) fn(text_);
}

void InputField::setTextWithoutNotify(const std::string& t) { text_ = t; }

void InputField::endEdit() {
  // Cleared first, so a listener that reads focused sees the edit as over.
  focused = false;
  auto listeners = onEndEdit;
  for (auto& fn : listeners) fn(text_);
}

}  // namespace pc
