#pragma once
// The profile in the browser: every key is its own entry of the page's localStorage, written
// synchronously inside the set call, so a write the game has made survives a closed tab or a
// reload at once (IndexedDB through IDBFS would need an asynchronous sync after each write).
#include <memory>
#include <string>

#include "engine/profile_store.h"

namespace pc::web {

// The store under `prefix` in localStorage (one origin's storage holds it); an in-memory store
// when the page has no storage (a private mode that refuses it), with a warning in the log.
std::unique_ptr<ProfileStore> openBrowserProfileStore(const std::string& prefix = "plumecross.profile.");

}  // namespace pc::web
