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

void InputField::setText(const std::string& t) {
  std::string v = t;
  if (characterLimit > 0 && static_cast<int>(v.size()) > characterLimit) v.resize(static_cast<size_t>(characterLimit));
  if (v == text_) return;
  text_ = v;
  auto listeners = onValueChanged;
  for (auto& fn : listeners) fn(text_);
}

void InputField::setTextWithoutNotify(const std::string& t) { text_ = t; }

void InputField::endEdit() {
  focused = false;
  auto listeners = onEndEdit;
  for (auto& fn : listeners) fn(text_);
}

}  // namespace pc
