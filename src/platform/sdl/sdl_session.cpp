/*
 * Opens and closes what an SDL platform holds. Sound runs from SDL's audio callback into the
 * mixer, which the engine also receives, and teardown clears each handle or flag as it goes, so a
 * second call does nothing more.
 */
#include "platform/sdl/sdl_session.h"

#include <string>

namespace pc::sdl {

bool Session::openAudio(Engine& engine, int samples) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine.log().warn("Audio", std::string("no audio: ") + SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(samples);
  want.callback = [](void* user, Uint8* stream, int len) {
    // SDL counts bytes: 4096 of them are 1024 mono floats.
    static_cast<AudioMixer*>(user)->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
  };
  want.userdata = &mixer_;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_) {
    engine.log().warn("Audio", std::string("no audio device: ") + SDL_GetError());
    return false;
  }
  engine.setAudio(&mixer_);
  // SDL opens a device paused; this starts the callbacks.
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void Session::unhook(Engine& engine) {
  engine.renderHook = nullptr;
  if (engine.audio() == &mixer_) engine.setAudio(nullptr);
  auto& app = engine.app();
  app.openURL = nullptr;
  app.quit = nullptr;
  app.setClipboard = nullptr;
  app.getClipboard = nullptr;
}

void Session::teardown() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  // The renderer shuts down while its GL context still exists.
  if (rendererUp_) renderer_.shutdown();
  rendererUp_ = false;
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlUp_) SDL_Quit();
  sdlUp_ = false;
}

}  // namespace pc::sdl
