// SDL's events as the engine's input, as the desktop window and the browser page both feed it:
// window units and fingers land on drawable pixels (y up), the first finger and the left button
// press the interface, every finger is a touch with its phase, the space bar holds the pointer,
// keys become axes and names, a focused field takes the keys (or, in the browser, leaves them
// to the page), and a lost focus lets go.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_router.h"
#include "platform/sdl/sdl_events.h"
#include "tests/engine/ui_canvas_fixture.h"

namespace {

using Phase = pc::Touch::Phase;

class SdlEventsFixture : public pc::test::UiCanvasFixture {
 protected:
  // A high-density window: 640x360 window units over the 1280x720 drawable.
  pc::sdl::ScreenSize screen{W, H, 640, 360};
  // One frame of events through the translator.
  void frame(pc::sdl::EventTranslator& t, const std::vector<SDL_Event>& events) {
    engine.input().endFrame();
    t.beginFrame();
    for (const SDL_Event& e : events) t.handle(engine, *ui, e, screen);
    t.endFrame(engine, *ui);
  }
  static SDL_Event finger(Uint32 type, int id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT, Uint32 mouse = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.which = mouse;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    return e;
  }
  static SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, s, sizeof e.text.text);
    return e;
  }
  std::vector<Phase> phases() {
    std::vector<Phase> out;
    for (const auto& t : engine.input().touches()) out.push_back(t.phase);
    return out;
  }
};

TEST_F(SdlEventsFixture, FingersAreTouchesAndTheFirstOnePressesAndHoldsThePointer) {
  pc::sdl::EventTranslator t;
  auto* play = widget<pc::Button>("Play", {0, 0});  // centred: pixels 540..740 x 320..400
  int clicks = 0;
  play->addListener([&] { ++clicks; });

  // Fingers come in 0..1 of the window with y down: (0.5, 0.45) is pixel (640, 396).
  frame(t, {finger(SDL_FINGERDOWN, 7, 0.5f, 0.45f)});
  EXPECT_TRUE(play->pressedLook);
  ASSERT_EQ(phases(), std::vector<Phase>{Phase::Began});
  EXPECT_FLOAT_EQ(engine.input().touches()[0].position.x, 640.f);
  EXPECT_FLOAT_EQ(engine.input().touches()[0].position.y, 396.f);
  EXPECT_TRUE(engine.input().pointerHeld());
  EXPECT_TRUE(engine.input().pointerPressed());

  frame(t, {});
  EXPECT_EQ(phases(), std::vector<Phase>{Phase::Stationary});
  EXPECT_TRUE(engine.input().pointerHeld());
  EXPECT_FALSE(engine.input().pointerPressed());

  // A second finger neither presses nor releases the interface; the first one moves.
  frame(t, {finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f), finger(SDL_FINGERMOTION, 7, 0.51f, 0.5f)});
  EXPECT_EQ(phases(), (std::vector<Phase>{Phase::Moved, Phase::Began}));
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().x, 652.8f);  // the first finger leads
  frame(t, {finger(SDL_FINGERUP, 9, 0.1f, 0.1f)});
  EXPECT_EQ(phases(), (std::vector<Phase>{Phase::Stationary, Phase::Ended}));
  EXPECT_TRUE(play->pressedLook);
  EXPECT_EQ(clicks, 0);

  // The last finger up releases over the button: one click, the pointer lets go, the ended
  // touch is reported once.
  frame(t, {finger(SDL_FINGERUP, 7, 0.51f, 0.5f)});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(phases(), std::vector<Phase>{Phase::Ended});
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_TRUE(engine.input().pointerReleased());
  frame(t, {});
  EXPECT_TRUE(phases().empty());
}

TEST_F(SdlEventsFixture, TheLeftButtonInWindowUnitsPressesAtTheDrawablePixel) {
  pc::sdl::EventTranslator t;
  auto* play = widget<pc::Button>("Play", {0, 0});
  int clicks = 0;
  play->addListener([&] { ++clicks; });

  // Window (320, 180) is the drawable's centre, (640, 360) with y up.
  frame(t, {button(SDL_MOUSEBUTTONDOWN, 320, 170)});
  EXPECT_TRUE(engine.input().pointerHeld());
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().x, 640.f);
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().y, 380.f);
  EXPECT_TRUE(play->pressedLook);
  frame(t, {button(SDL_MOUSEBUTTONUP, 322, 172)});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(engine.input().pointerHeld());

  // The right button and mouse events SDL makes up from touches press nothing.
  frame(t, {button(SDL_MOUSEBUTTONDOWN, 320, 180, SDL_BUTTON_RIGHT),
            button(SDL_MOUSEBUTTONDOWN, 320, 180, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_FALSE(play->pressedLook);

  // Motion moves the pointer and gives the frame's horizontal travel as "Mouse X".
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 60;
  move.motion.xrel = 30;
  frame(t, {move, move});
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().x, 200.f);
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().y, 600.f);
  EXPECT_FLOAT_EQ(engine.input().axis("Mouse X"), 6.f);
  frame(t, {});
  EXPECT_FLOAT_EQ(engine.input().axis("Mouse X"), 0.f);
}

TEST_F(SdlEventsFixture, KeysWalkSteerAndEscapeUnlessAFieldIsBeingEdited) {
  pc::sdl::EventTranslator t;
  frame(t, {key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYDOWN, SDLK_UP),
            key(SDL_KEYDOWN, SDLK_ESCAPE)});
  EXPECT_TRUE(engine.input().pointerHeld()) << "the space bar holds the screen";
  EXPECT_FLOAT_EQ(engine.input().axis("Horizontal"), -1.f);
  EXPECT_FLOAT_EQ(engine.input().axis("Vertical"), 1.f);
  EXPECT_TRUE(engine.input().keyHeld("A"));
  EXPECT_TRUE(engine.input().escapePressed());
  frame(t, {key(SDL_KEYUP, SDLK_SPACE), key(SDL_KEYUP, SDLK_a), key(SDL_KEYDOWN, SDLK_RIGHT)});
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_FLOAT_EQ(engine.input().axis("Horizontal"), 1.f);
  EXPECT_FALSE(engine.input().keyHeld("A"));
  EXPECT_FALSE(engine.input().escapePressed());

  // A lost focus lets go of what was held (its releases never come).
  frame(t, {key(SDL_KEYDOWN, SDLK_SPACE), finger(SDL_FINGERDOWN, 1, 0.9f, 0.9f)});
  EXPECT_TRUE(engine.input().pointerHeld());
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  frame(t, {lost});
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_TRUE(phases().empty());
}

TEST_F(SdlEventsFixture, AFocusedFieldTakesTheKeysOnTheDesktopAndLeavesThemToThePageInTheBrowser) {
  struct Case {
    const char* what;
    bool editKeys;
    const char* textAfter;  // after "Zoë", a backspace, Ctrl+V of "!" and Return
    bool focusedAfter;
  } cases[] = {
      {"desktop: SDL's text and keys edit the field", true, "Zo!", false},
      {"browser: the page's hidden input edits it", false, "", true},
  };
  auto* field = widget<pc::InputField>("Name", {0, 200});  // pixels 540..740 x 520..600
  engine.app().setClipboard = [](const std::string&) {};
  engine.app().getClipboard = [] { return std::string("!"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field->setText("");
    pc::sdl::EventTranslator t{pc::sdl::EventTranslator::Options{c.editKeys}};
    frame(t, {button(SDL_MOUSEBUTTONDOWN, 320, 80), button(SDL_MOUSEBUTTONUP, 320, 80)});
    ASSERT_TRUE(ui->editing(engine));
    frame(t, {text("Zo\xc3\xab"), key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_a),
              key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL)});
    EXPECT_FALSE(engine.input().pointerHeld()) << "typing never walks the chicken";
    EXPECT_FLOAT_EQ(engine.input().axis("Horizontal"), 0.f);
    frame(t, {key(SDL_KEYDOWN, SDLK_RETURN)});
    EXPECT_EQ(field->text(), c.textAfter);
    EXPECT_EQ(ui->editing(engine), c.focusedAfter);
    if (ui->editing(engine)) ui->submit(engine);
  }
}

}  // namespace
