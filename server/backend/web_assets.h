#pragma once
// The public leaderboard page, built into the binary from the files in web/.

#include <string>

namespace backend {

struct WebAsset {
  const char* body;
  const char* contentType;
};

// The asset served at `path` ("/", "/app.js", "/style.css"), or null.
const WebAsset* findWebAsset(const std::string& path);

}  // namespace backend
