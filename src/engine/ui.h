#pragma once
// Interface widgets as scene objects: the game logic, the tests and the renderer see the same
// tree. Layout is anchored: each UiRect sits inside its parent's rectangle by anchors (0..1),
// a pivot, an offset and a size in reference pixels.
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace pc {

class UiRect final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  std::string typeName() const override { return "UiRect"; }
};

class Canvas final : public Component {
 public:
  enum class Mode { Screen, World };
  Mode mode = Mode::Screen;
  int sortingOrder = 0;
  Vec2 referenceResolution{1080, 1920};
  // World canvases: pixels to world units.
  float worldScale = 0.01f;
  std::string typeName() const override { return "Canvas"; }
};

enum class TextAlign { Left, Center, Right };

// Plain text; with richText, <color=#rrggbb>…</color>, <b>, <i> and <size=N> tags.
class Label : public Component {
 public:
  std::string text;
  Color color = Color::white();
  float fontSize = 36;
  TextAlign align = TextAlign::Center;
  bool richText = false;
  // A dark outline round the glyphs, for text that must read over pale sky and grass alike.
  bool outline = false;
  std::string typeName() const override { return "Label"; }
};

class RichLabel final : public Label {
 public:
  RichLabel() { richText = true; }
  std::string typeName() const override { return "RichLabel"; }
};

// Strips rich-text tags, leaving what a reader sees.
std::string stripRichText(const std::string& s);

class Image final : public Component {
 public:
  enum class Fill { None, Horizontal, Vertical, Radial360 };
  std::string sprite;  // a named sprite or icon; empty draws a plain rectangle
  Color color = Color::white();
  Fill fillMethod = Fill::None;
  float fillAmount = 1.f;
  bool preserveAspect = true;
  // Catches a press on it, so nothing drawn below it gets the press (a pop-up's backdrop).
  bool catchesPointer = false;
  std::string typeName() const override { return "Image"; }
};

class Button final : public Component {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;
  void addListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  // Presses the button; false (and nothing runs) when it is not interactable or not shown.
  bool click();
  // Look of the moment, for the renderer.
  bool pressedLook = false;
  std::string typeName() const override { return "Button"; }
};

class InputField final : public Component {
 public:
  std::string placeholder;
  int characterLimit = 0;  // in characters (code points), not bytes; 0 = no limit
  std::vector<std::function<void(const std::string&)>> onValueChanged;
  std::vector<std::function<void(const std::string&)>> onEndEdit;
  bool focused = false;

  const std::string& text() const { return text_; }
  // Sets the text and fires onValueChanged when it changed. What is typed or pasted keeps its
  // whole UTF-8 characters up to the limit; control characters (tab, newline, ...) and
  // malformed bytes are refused.
  void setText(const std::string& t);
  static std::string acceptedText(const std::string& t, int characterLimit);
  // Sets without firing (the game filling a field).
  void setTextWithoutNotify(const std::string& t);
  void endEdit();
  std::string typeName() const override { return "InputField"; }

 private:
  std::string text_;
};

}  // namespace pc
