/*
 * Answers requests under /play/ from a folder on disk. serve decodes the path, checks each part,
 * resolves links and confirms that the result still lies below the root, and only then asks load
 * for the contents. load keeps bodies, gzip copies and ETags in a cache shared between threads
 * under a mutex, and reads a file again once its size or modification time changes. The headers
 * and the choice between 304, gzip and plain body follow from the loaded file.
 */
#include "backend/web_root.h"

#include "backend/api.h"

#include <fmt/format.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

namespace backend {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
// Counts plain bodies and gzip copies together.
constexpr std::size_t kMaxCachedBytes = 512u << 20;
constexpr std::size_t kMinCompressBytes = 512;

struct TypeInfo {
  const char* extension;
  const char* type;
  bool compressible;
};

// Extensions are in lower case because typeOf lowers the name before comparing. Formats that
// already carry their own compression are marked false, which saves a costly pass with little
// gain.
constexpr TypeInfo kTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".htm", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".css", "text/css; charset=utf-8", true},
    {".json", "application/json", true},
    {".map", "application/json", true},
    {".data", "application/octet-stream", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".ico", "image/x-icon", true},
    {".ttf", "font/ttf", true},
    {".otf", "font/otf", true},
    {".wav", "audio/wav", true},
    {".png", "image/png", false},
    {".jpg", "image/jpeg", false},
    {".jpeg", "image/jpeg", false},
    {".webp", "image/webp", false},
    {".gif", "image/gif", false},
    {".ogg", "audio/ogg", false},
    {".mp3", "audio/mpeg", false},
    {".woff", "font/woff", false},
    {".woff2", "font/woff2", false},
};

// Uses the last dot: "app.js.map" is looked up as ".map" and "A.PNG" as ".png". Null means no dot
// or an unknown extension, and callers then fall back to application/octet-stream.
const TypeInfo* typeOf(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& t : kTypes)
    if (ext == t.extension) return &t;
  return nullptr;
}

bool isHtml(const std::string& type) { return type.rfind("text/html", 0) == 0; }

std::string gzipped(const std::string& data) {
  z_stream z{};
  // 15 + 16: a gzip wrapper rather than zlib's.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
  // without growing the buffer.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // An empty string stands for failure, which load treats the same as a file not worth
  // compressing.
  return rc == Z_STREAM_END ? out : std::string();
}

// 64-bit FNV-1a: an ETag only has to change with the content.
std::uint64_t contentHash(const std::string& data) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Whether the client takes gzip: listed, and not with q=0.
bool acceptsGzip(std::string_view header) {
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    size_t semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // The first entry naming gzip or * decides. In "br, gzip;q=0.5" the first item is skipped,
    // then 0.5 > 0 accepts; "gzip;q=0" yields 0 and refuses.
    if (name != "gzip" && name != "*") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view params = item.substr(semi + 1);
    size_t q = params.find("q=");
    if (q == std::string_view::npos) return true;
    return std::atof(std::string(params.substr(q + 2)).c_str()) > 0;
  }
  return false;
}

bool etagMatches(std::string_view header, const std::string& etag) {
  if (header == "*") return true;
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // A weak tag matches its strong form, as If-None-Match compares tags weakly.
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == etag) return true;
  }
  return false;
}

void notFound(HttpResponse& res) { sendError(res, 404, "NOT_FOUND", "no such file in the browser build"); }

}  // namespace

// serve compares canonical paths against root_ as text, so the root must be canonical too. If it
// cannot be resolved, for example because the folder does not exist yet, the path stays as given.
WebRoot::WebRoot(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  auto canonical = fs::canonical(root_, ec);
  if (!ec) root_ = canonical;
}

std::string WebRoot::contentType(const std::string& name) {
  const TypeInfo* t = typeOf(name);
  return t ? t->type : "application/octet-stream";
}

// The lock is dropped while reading and compressing, so a large file does not hold up requests for
// others. Two threads may therefore load the same file at once; the later one replaces the entry.
// Returned pointers share ownership, so a replaced file lives on until its last user is done.
std::shared_ptr<const WebRoot::File> WebRoot::load(const fs::path& path, std::uintmax_t size,
                                                   fs::file_time_type modified) {
  std::string key = path.string();
  {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second->size == size && it->second->modified == modified) return it->second;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream content;
  content << in.rdbuf();
  auto file = std::make_shared<File>();
  file->body = content.str();
  file->size = size;
  file->modified = modified;
  const TypeInfo* t = typeOf(path.filename().string());
  file->type = t ? t->type : "application/octet-stream";
  if (t && t->compressible && file->body.size() >= kMinCompressBytes) {
    file->gzip = gzipped(file->body);
    // A copy that is no smaller is dropped, and an empty gzip tells serve to send the plain body.
    if (file->gzip.size() >= file->body.size()) file->gzip.clear();
  }
  // The quotes are part of the tag. A 512-byte body gives 200, its length in hex, then a dash and
  // 16 hex digits of hash.
  file->etag = fmt::format("\"{:x}-{:016x}\"", file->body.size(), contentHash(file->body));
  std::lock_guard lock(mutex_);
  auto& slot = cache_[key];
  // The old version's bytes come off first, so a reloaded file is not counted twice against the
  // limit.
  if (slot) cachedBytes_ -= slot->body.size() + slot->gzip.size();
  // A folder larger than the cache is still served, read afresh each time past the limit.
  if (cachedBytes_ + file->body.size() + file->gzip.size() <= kMaxCachedBytes) {
    slot = file;
    cachedBytes_ += file->body.size() + file->gzip.size();
  } else {
    // Removes the outdated version, or the empty slot that the lookup above created. `slot`
    // dangles from here on.
    cache_.erase(key);
  }
  return file;
}

void WebRoot::serve(const HttpRequest& req, HttpResponse& res) {
  // Without the trailing slash, a browser would resolve the page's relative links against /
  // instead of /play/.
  if (req.path == "/play") {
    res.status = 301;
    res.headers.emplace_back("Location", "/play/");
    return;
  }
  std::string relative;
  // Dropping 6 characters removes "/play/", so callers must pass only paths that start with it.
  // Decoding comes before the checks below, so an encoded ".." is seen as one.
  if (!percentDecode(std::string_view(req.path).substr(6), relative))
    return sendError(res, 400, "BAD_REQUEST", "the path is not valid percent-encoding");
  // "" becomes "index.html" and "maps/" becomes "maps/index.html".
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  // Only plain names below the folder: no "..", no hidden files, no NUL, no backslash.
  fs::path path = root_;
  std::string_view rest = relative;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // The leading-dot test covers ".", ".." and hidden names at once; an empty part comes from a
    // doubled slash, as in "a//b".
    if (part.empty() || part.front() == '.' || part.find('\0') != std::string_view::npos ||
        part.find('\\') != std::string_view::npos)
      return notFound(res);
    path /= std::string(part);
  }
  // A link inside the folder must not lead out of it either.
  std::error_code ec;
  // Resolves every link and fails when the file does not exist.
  fs::path real = fs::canonical(path, ec);
  if (ec) return notFound(res);
  // The added slash matters: with root /srv/web, a bare prefix test would also admit
  // /srv/web-old/x.
  std::string rootText = root_.string() + "/";
  if (real.string().compare(0, rootText.size(), rootText) != 0) return notFound(res);
  auto status = fs::status(real, ec);
  // A folder requested without its trailing slash ends here as a 404.
  if (ec || !fs::is_regular_file(status)) return notFound(res);
  std::uintmax_t size = fs::file_size(real, ec);
  if (ec || size > kMaxFileBytes) return notFound(res);
  auto modified = fs::last_write_time(real, ec);
  if (ec) return notFound(res);
  auto file = load(real, size, modified);
  if (!file) return notFound(res);

  bool html = isHtml(file->type);
  // The entry page always revalidates, so a new build is picked up at once; the files it
  // loads may be kept a few minutes and are revalidated by ETag after that.
  res.headers.emplace_back("Cache-Control", html ? "no-cache" : "public, max-age=300");
  res.headers.emplace_back("ETag", file->etag);
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Sent with the plain body too, so a shared cache does not hand one client's encoding to
  // another.
  if (!file->gzip.empty()) res.headers.emplace_back("Vary", "Accept-Encoding");
  if (html) {
    // Cross-origin isolation, which WebAssembly threads need.
    res.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    res.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
  }
  // Tested after the headers are set, so a 304 carries the same ETag and cache rules as a full
  // answer.
  if (etagMatches(req.header("If-None-Match"), file->etag)) {
    res.status = 304;
    return;
  }
  res.status = 200;
  res.contentType = file->type;
  if (!file->gzip.empty() && acceptsGzip(req.header("Accept-Encoding"))) {
    res.headers.emplace_back("Content-Encoding", "gzip");
    res.body = file->gzip;
  } else {
    res.body = file->body;
  }
}

}  // namespace backend
