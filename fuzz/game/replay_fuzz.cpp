// libFuzzer target: any text as a replay file. Loading never crashes; a replay that loads
// saves to a text that loads again into the same replay (save, load and save give one text),
// and its profile restores into a store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/profile_store.h"
#include "game/automation/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  game::Replay replay;
  std::string error;
  if (!game::Replay::load(text, replay, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::string saved = replay.save();
  game::Replay again;
  if (!game::Replay::load(saved, again, error)) __builtin_trap();
  if (again.save() != saved) __builtin_trap();
  pc::MemoryProfileStore store;
  replay.restoreProfile(store);
  return 0;
}
