#pragma once
// Sessions looked up recently, keyed by token hash, so an event post rarely reads the database.

#include "backend/store.h"

#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace backend {

class SessionCache {
 public:
  explicit SessionCache(size_t capacity = 200000) : capacity_(capacity) {}
  std::optional<SessionRecord> find(const std::string& tokenHash) const {
    std::shared_lock lock(mutex_);
    auto it = sessions_.find(tokenHash);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
  }
  void put(const std::string& tokenHash, const SessionRecord& session) {
    std::unique_lock lock(mutex_);
    // A full cache starts over: every entry can be read back from the database.
    if (sessions_.size() >= capacity_) sessions_.clear();
    sessions_[tokenHash] = session;
  }

 private:
  size_t capacity_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, SessionRecord> sessions_;
};

}  // namespace backend
