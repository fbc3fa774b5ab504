/*
 * Maps a request path to one of three assets compiled into the binary. The match is exact, and the
 * result points at a static object that callers must not free.
 */
#include "backend/web_assets.h"

namespace backend {
namespace {
#include "web_assets_data.inc"
}  // namespace

const WebAsset* findWebAsset(const std::string& path) {
  static const WebAsset index{kIndexHtml, "text/html; charset=utf-8"};
  static const WebAsset script{kAppJs, "text/javascript; charset=utf-8"};
  static const WebAsset style{kStyleCss, "text/css; charset=utf-8"};
  if (path == "/" || path == "/index.html") return &index;
  if (path == "/app.js") return &script;
  if (path == "/style.css") return &style;
  return nullptr;
}

}  // namespace backend
