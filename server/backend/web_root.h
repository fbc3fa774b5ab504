#pragma once
// Serves a folder (the browser build of the game) under /play/: content types (wasm included),
// gzip when the browser takes it (compressed once, kept in memory), ETag revalidation and
// cache headers, and no way out of the folder.

#include "backend/http_server.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

class WebRoot {
 public:
  explicit WebRoot(std::filesystem::path root);
  // Answers a GET or HEAD for a path under /play/.
  void serve(const HttpRequest& request, HttpResponse& response);

  // The content type of a file name, by its extension.
  static std::string contentType(const std::string& name);

 private:
  struct File {
    std::string body;
    std::string gzip;  // empty when compressing does not pay
    std::string etag;
    std::string type;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
  };
  std::shared_ptr<const File> load(const std::filesystem::path& path, std::uintmax_t size,
                                   std::filesystem::file_time_type modified);

  std::filesystem::path root_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const File>> cache_;
  std::size_t cachedBytes_ = 0;
};

}  // namespace backend
