#pragma once
// The page around the canvas, reached from C++: fonts in the preloaded file system, the
// canvas's style, Web Audio's start on the first gesture, new tabs, the clipboard, the hidden
// text input that brings up a phone's keyboard, and the frame counter the page can watch.
#include <cstdint>
#include <string>

namespace pc::web {

inline constexpr const char* kFontRegular = "/fonts/DejaVuSans.ttf";
inline constexpr const char* kFontBold = "/fonts/DejaVuSans-Bold.ttf";

// Drops the fixed pixel size SDL writes into the canvas's inline style, so the page's own
// style (the whole page) sizes it.
void releaseCanvasStyle();
// Browsers start Web Audio suspended: resumes it at the first touch, click or key.
void resumeAudioOnFirstGesture();
void openInNewTab(const std::string& url);
// Writes through the asynchronous clipboard API; clipboard() gives the last text the game
// copied (reading the system clipboard needs a permission prompt).
void setClipboard(const std::string& text);
std::string clipboard();

// The hidden input takes the focus with `text` in it (a phone shows its keyboard), or lets go.
void beginTextInput(const std::string& text);
void endTextInput();
struct TextInputState {
  bool changed = false;    // the value differs from the last poll
  bool submitted = false;  // Enter, or the input lost the focus
  std::string value;
};
TextInputState pollTextInput();

// Tells the page a frame was drawn (Module.pcFrames; the first one's time in
// Module.pcFirstFrameMs, milliseconds since navigation).
void frameDrawn(uint64_t frame);

}  // namespace pc::web
