#pragma once
// Pairs the client with the engine's scene loads: incoming messages are held from just before a
// scene unloads until the next one is up, so the new scene's handlers see every message.
// A template over the engine type, so the client library does not link the engine.
#include <memory>

#include "net/client.h"

namespace pc::net {

// Registers the hold on `engine` (a pc::Engine); a client gone by the time of a load is skipped.
template <class EngineT>
void holdMessagesDuringSceneLoads(EngineT& engine, std::weak_ptr<Client> client) {
  engine.addSceneLoadListener(
      [client] {
        if (auto c = client.lock()) c->setMessagesHeld(true);
      },
      [client] {
        if (auto c = client.lock()) c->setMessagesHeld(false);
      });
}

}  // namespace pc::net
