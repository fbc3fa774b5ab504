/*
 * Values live in a map that answers reads, and a changed value goes to the map first and then to
 * the subclass's persist. The first failed write turns on a degraded mode, in which later writes
 * only add their keys to the pending set. A retry that saves the whole set ends that mode.
 */
#include "engine/profile_store.h"

namespace pc {

int ProfileStore::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // The fallback serves missing keys only: a key holding 2.5f read with fallback 7 gives 0.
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
  // Variant equality compares the type too, so int 1 over float 1.0 still counts as a change.
  if (it != values_.end() && it->second == v) return;  // unchanged: nothing to write
  values_[key] = std::move(v);
  if (degraded_) {
    // Kept for the next retry; a failing disk is not asked again on every write.
    pending_.insert(key);
    return;
  }
  if (auto r = persist(key, values_[key]); !r.ok()) {
    pending_.insert(key);
    writeFailed(r.error());
  }
}

Result<void> ProfileStore::persistAll(const std::vector<std::string>& keys) {
  for (auto& k : keys)
    if (auto r = persist(k, values_.at(k)); !r.ok()) return r;
  return {};
}

// Called from put() only while not yet degraded, which keeps the warning to one per episode.
void ProfileStore::writeFailed(Error why) {
  degraded_ = true;
  error_ = std::move(why);
  if (log_)
    log_->warn("Profile", "cannot save the profile" + (location().empty() ? "" : " '" + location() + "'") + ": " +
                              error_.message + "; keeping changes in memory and trying again");
}

void ProfileStore::startDegraded(Error why) {
  // Marks just the keys held at this moment, so values must be loaded before the call.
  for (auto& [k, v] : values_) pending_.insert(k);
  degraded_ = true;
  error_ = std::move(why);
}

Result<void> ProfileStore::retryWrites() {
  if (!degraded_) return {};
  std::vector<std::string> keys(pending_.begin(), pending_.end());
  if (auto r = persistAll(keys); !r.ok()) {
    // The pending set stays whole on failure, so the next retry covers every key again.
    error_ = r.error();
    return r;
  }
  if (log_) log_->info("Profile", "the profile is saved again (" + std::to_string(keys.size()) + " values written)");
  pending_.clear();
  degraded_ = false;
  error_ = Error{};
  return {};
}

namespace {
class UnsavedProfileStore final : public ProfileStore {
 public:
  // The member copies the error before the parameter is moved from.
  explicit UnsavedProfileStore(Error why) : why_(why) { startDegraded(std::move(why)); }

 protected:
  Result<void> persist(const std::string&, const Value&) override { return why_; }
  Result<void> persistAll(const std::vector<std::string>&) override { return why_; }

 private:
  Error why_;
};
}  // namespace

std::unique_ptr<ProfileStore> makeUnsavedProfileStore(Error why) {
  return std::make_unique<UnsavedProfileStore>(std::move(why));
}

}  // namespace pc
