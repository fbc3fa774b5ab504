/*
 * Small JavaScript functions do the page's work, and the C++ functions below wrap them. Their
 * shared state lives on Module: the copied text, the text input's flags and the frame counters.
 * Text travels to JavaScript as UTF-8 pointers and comes back in two steps, first the byte length,
 * then a copy into a buffer of that size plus the terminator.
 */
#include "platform/web/web_page.h"

#include <emscripten/emscripten.h>

#include <vector>

namespace pc::web {
namespace {

// clang-format off
EM_JS(void, js_release_canvas_style, (), {
  var c = document.getElementById('canvas');
  if (c) { c.style.width = ""; c.style.height = ""; }
});

// Hooks the document once, however often it is called. The listeners sit in the capture phase, so
// they run before handlers on the canvas.
EM_JS(void, js_resume_audio_on_gesture, (), {
  if (Module.pcAudioHooked) return;
  Module.pcAudioHooked = true;
  var kinds = ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown'];
  function resume() {
    var sdl = Module['SDL2'];
    var ctx = sdl && sdl.audioContext;
    // SDL may not have made its audio context yet; the listeners stay for a later gesture.
    if (!ctx) return;
    if (ctx.state === 'suspended') ctx.resume();
    // Resuming is asynchronous, so the listeners usually go at a later gesture, once the context
    // is seen running.
    if (ctx.state === 'running') kinds.forEach(function(k) { document.removeEventListener(k, resume, true); });
  }
  kinds.forEach(function(k) { document.addEventListener(k, resume, true); });
});

// With noopener the new page gets no handle on the game's window.
EM_JS(void, js_open_in_new_tab, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener');
});

// The text is kept on Module first, so clipboard() returns it even if the browser refuses the
// write.
EM_JS(void, js_set_clipboard, (const char* text), {
  var t = UTF8ToString(text);
  Module.pcClipboard = t;
  function fallback() {
    // The old copy command takes the current selection, hence a transparent text area that lives
    // just for the copy.
    var ta = document.createElement('textarea');
    ta.value = t; ta.setAttribute('readonly', ""); ta.style.position = 'fixed'; ta.style.opacity = '0';
    document.body.appendChild(ta); ta.select();
    try { document.execCommand('copy'); } catch (e) {}
    document.body.removeChild(ta);
  }
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(t).catch(fallback);
  else fallback();
});

EM_JS(int, js_clipboard_length, (), {
  return lengthBytesUTF8(Module.pcClipboard || "");
});

EM_JS(void, js_clipboard_copy, (char* out, int size), {
  stringToUTF8(Module.pcClipboard || "", out, size);
});

// The hidden input: made on first use, kept off-screen but focusable (a 16 px font keeps iOS
// from zooming the page). Its keys never reach the game's own key handler.
EM_JS(void, js_begin_text, (const char* text), {
  var el = document.getElementById('pc-text-input');
  if (!el) {
    el = document.createElement('input');
    el.id = 'pc-text-input';
    el.type = 'text';
    el.autocomplete = 'off';
    el.setAttribute('autocapitalize', 'off');
    el.setAttribute('autocorrect', 'off');
    el.setAttribute('spellcheck', 'false');
    el.setAttribute('aria-label', 'name');
    el.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;margin:0;font-size:16px;';
    document.body.appendChild(el);
    // These flags are set by the listeners and cleared by the poll, so an event between two polls
    // is not missed.
    Module.pcText = {active: false, changed: false, submitted: false};
    el.addEventListener('input', function() { Module.pcText.changed = true; });
    el.addEventListener('keydown', function(e) {
      e.stopPropagation();
      if (e.key === 'Enter' || e.key === 'Escape') { e.preventDefault(); Module.pcText.submitted = true; }
    });
    el.addEventListener('keyup', function(e) { e.stopPropagation(); });
    el.addEventListener('keypress', function(e) { e.stopPropagation(); });
    // Losing the focus counts as submitting, but just while editing is active.
    el.addEventListener('blur', function() { if (Module.pcText.active) Module.pcText.submitted = true; });
  }
  var t = UTF8ToString(text);
  if (!Module.pcText.active || el.value !== t) el.value = t;
  Module.pcText.active = true;
  Module.pcText.submitted = false;
  if (document.activeElement !== el) el.focus({preventScroll: true});
});

// Active is cleared before the blur, or the blur listener would report this deliberate end as a
// submission.
EM_JS(void, js_end_text, (), {
  var el = document.getElementById('pc-text-input');
  if (!el || !Module.pcText) return;
  Module.pcText.active = false;
  Module.pcText.changed = false;
  Module.pcText.submitted = false;
  if (document.activeElement === el) el.blur();
});

// 0: nothing new; bit 1: changed (value length in Module.pcTextLen), bit 2: submitted.
EM_JS(int, js_poll_text, (), {
  var st = Module.pcText;
  var el = document.getElementById('pc-text-input');
  if (!st || !el || !st.active) return 0;
  var r = (st.changed ? 1 : 0) | (st.submitted ? 2 : 0);
  st.changed = false;
  st.submitted = false;
  Module.pcTextLen = lengthBytesUTF8(el.value);
  return r;
});

EM_JS(void, js_text_copy, (char* out, int size), {
  var el = document.getElementById('pc-text-input');
  stringToUTF8(el ? el.value : "", out, size);
});

// The length is measured by the last poll, so it must be read after one.
EM_JS(int, js_text_length, (), { return Module.pcTextLen || 0; });

// The first frame's time is written once; the frame number is replaced at each call.
EM_JS(void, js_frame_drawn, (double frame), {
  if (!Module.pcFirstFrameMs) Module.pcFirstFrameMs = performance.now();
  Module.pcFrames = frame;
});
// clang-format on

}  // namespace

void releaseCanvasStyle() { js_release_canvas_style(); }
void resumeAudioOnFirstGesture() { js_resume_audio_on_gesture(); }
void openInNewTab(const std::string& url) { js_open_in_new_tab(url.c_str()); }
void setClipboard(const std::string& text) { js_set_clipboard(text.c_str()); }

std::string clipboard() {
  int n = js_clipboard_length();
  // One more byte than the text for the terminator: "é" is 2 bytes and needs 3.
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  js_clipboard_copy(buf.data(), n + 1);
  return std::string(buf.data());
}

void beginTextInput(const std::string& text) { js_begin_text(text.c_str()); }
void endTextInput() { js_end_text(); }

// Polling consumes the flags, so each change or submission is reported once. The value is filled
// just when it changed; a submission alone leaves it empty, and the caller relies on the text from
// an earlier poll.
TextInputState pollTextInput() {
  TextInputState s;
  int r = js_poll_text();
  s.changed = (r & 1) != 0;
  s.submitted = (r & 2) != 0;
  if (s.changed) {
    int n = js_text_length();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    js_text_copy(buf.data(), n + 1);
    s.value = buf.data();
  }
  return s;
}

// JavaScript numbers are doubles, which hold whole frame counts exactly up to 2^53.
void frameDrawn(uint64_t frame) { js_frame_drawn(static_cast<double>(frame)); }

}  // namespace pc::web
