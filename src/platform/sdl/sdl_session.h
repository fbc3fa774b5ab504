#pragma once
// What an SDL platform (the desktop window, the browser page) holds open: SDL itself, the window
// and its GL context, the renderer, and the audio device playing the mixer.
#include <SDL.h>

#include "engine/engine.h"
#include "platform/sdl/audio_mixer.h"
#include "render/renderer.h"

namespace pc::sdl {

class Session {
 protected:
  // Opens the audio device on the mixer (mono float at 44.1 kHz, `samples` frames a callback)
  // and gives the engine its sound; without a device it logs why and the game runs silent.
  bool openAudio(Engine& engine, int samples);
  // Takes the platform's hooks (drawing, sound, links, quitting, the clipboard) back from the engine.
  void unhook(Engine& engine);
  // Closes what is open, the last opened first.
  void teardown();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool sdlUp_ = false, rendererUp_ = false;
  render::Renderer renderer_;
  AudioMixer mixer_;
};

}  // namespace pc::sdl
