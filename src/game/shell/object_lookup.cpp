/*
 * Looks a name up in two passes over the engine's objects, component fields first and object names
 * second, returning the first active match or, if allowed, the first inactive one.
 */
#include "game/shell/object_lookup.h"

namespace game {

pc::GameObject* findObject(pc::Engine& engine, const std::string& name, bool activeOnly) {
  auto all = engine.allObjects();
  pc::GameObject* inactive = nullptr;
  auto consider = [&](pc::GameObject* g) -> bool {
    if (!g || !g->alive() || g->pendingDestroy()) return false;
    if (g->activeInHierarchy()) return true;
    // Remembers the first inactive match, so a field's target outranks an object's own name.
    if (!inactive) inactive = g;
    return false;
  };
  auto dot = name.find('.');
  if (dot != std::string::npos) {
    // The first dot splits: "A.b.c" gives "A" and "b.c".
    std::string cls = name.substr(0, dot), field = name.substr(dot + 1);
    for (pc::GameObject* g : all)
      for (auto& c : g->components()) {
        auto* b = dynamic_cast<pc::Behaviour*>(c.get());
        if (!b || !b->alive() || b->typeName() != cls) continue;
        if (pc::GameObject* target = b->fieldObject(field); consider(target)) return target;
      }
  }
  // Plain names, and dotted names that are also object names.
  for (pc::GameObject* g : all)
    if (g->name() == name && consider(g)) return g;
  return activeOnly ? nullptr : inactive;
}

}  // namespace game
