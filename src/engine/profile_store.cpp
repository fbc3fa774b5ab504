#include "engine/profile_store.h"

namespace pc {

int ProfileStore::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return 0;
}

float ProfileStore::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return 0.f;
}

std::string ProfileStore::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return "";
}

void ProfileStore::put(const std::string& key, Value v) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == v) return;  // unchanged: nothing to write
  values_[key] = v;
  persist(key, values_[key]);
}

}  // namespace pc
