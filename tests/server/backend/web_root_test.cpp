// The browser build under /play/ from a small fixture folder: types, gzip, revalidation, cache
// headers, and no way out of the folder.

#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

namespace backend::test {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces existing content. The stream is a temporary, so the
// file is flushed and closed before the function returns and the server can read it whole.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string gunzip(const std::string& data) {
  z_stream z{};
  // 15 is zlib's largest window, and adding 16 makes it accept only the gzip format, so a raw or
  // zlib-wrapped body fails here.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // Unpacks everything in one call into a 1 MiB buffer. Damaged, cut-off or larger data doesn't
  // reach the end of the stream and gives an empty string, which no fixture file matches.
  int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

struct WebBuild {
  TempDir dir;
  // Relies on dir being declared first. The served folder is one level below the temporary one,
  // which leaves room for a file outside it.
  fs::path root = dir.path / "web";
  std::string html =
      "<!doctype html><title>Plumecross</title><script src=\"game.js\"></script>" + std::string(600, ' ');
  // The long runs of one character guarantee that gzip makes the file smaller, which the test
  // checks.
  std::string js = "var Module = {};\n" + std::string(3000, ';');
  std::string wasm;
  WebBuild() {
    // The length is given because the first byte is zero, and a plain C string would end there.
    wasm = std::string("\0asm\1\0\0\0", 8);
    for (int i = 0; i < 4000; ++i) wasm += static_cast<char>(i % 7);
    writeFile(root / "index.html", html);
    writeFile(root / "game.js", js);
    writeFile(root / "game.wasm", wasm);
    writeFile(root / "assets" / "tiny.png", std::string("\x89PNG", 4));
    // This file and the two below are bait: a hidden file, a file outside the folder and a link
    // inside that leads to it. Their texts must never show up in an answer.
    writeFile(root / ".hidden", "secret");
    writeFile(dir.path / "outside.txt", "not part of the build");
    fs::create_symlink(dir.path / "outside.txt", root / "leak.txt");
  }
};

TEST(BackendWebRoot, ServesTheBuildWithTypesCompressionAndCacheHeaders) {
  WebBuild web;
  // The fixture is declared before the backend, so its files outlive the server that reads them.
  TestBackend b([&](Config& c) { c.webRoot = web.root.string(); });
  b.client->set_decompress(false);  // the test reads the bytes as sent
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
    const std::string* content;
  };
  // The page itself must be revalidated on every use, while the files it loads may be cached for
  // 300 seconds.
  const Case cases[] = {
      {"/play/", "text/html; charset=utf-8", "no-cache", &web.html},
      {"/play/index.html", "text/html; charset=utf-8", "no-cache", &web.html},
      {"/play/game.js", "text/javascript; charset=utf-8", "public, max-age=300", &web.js},
      {"/play/game.wasm", "application/wasm", "public, max-age=300", &web.wasm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto plain = b.client->Get(c.path);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(plain->get_header_value("Cache-Control"), c.cache);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->body, *c.content);
    std::string etag = plain->get_header_value("ETag");
    EXPECT_FALSE(etag.empty());
    // Brotli is listed first and gzip has a lower weight, yet gzip is the expected choice.
    auto packed = b.client->Get(c.path, {{"Accept-Encoding", "br, gzip;q=0.8"}});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(packed->body.size(), c.content->size());
    EXPECT_EQ(gunzip(packed->body), *c.content);
    // Both encodings share one ETag, so a client can revalidate whichever form it holds.
    EXPECT_EQ(packed->get_header_value("ETag"), etag);
    auto again = b.client->Get(c.path, {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
  }
  // A weight of 0 means gzip is not acceptable, so merely finding the word in the header is not
  // enough.
  auto refused = b.client->Get("/play/game.js", {{"Accept-Encoding", "gzip;q=0"}});
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->has_header("Content-Encoding"));
  // The image must go out uncompressed even though the client accepts gzip.
  auto png = b.client->Get("/play/assets/tiny.png", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(png);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_FALSE(png->has_header("Content-Encoding"));
  // The redirect adds the final slash; without it a browser would resolve the page's relative
  // "game.js" to /game.js.
  auto bare = b.client->Get("/play");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->status, 301);
  EXPECT_EQ(bare->get_header_value("Location"), "/play/");
  // A rebuilt file is served fresh with a new ETag.
  std::string etag = b.client->Get("/play/game.js")->get_header_value("ETag");
  // The content shrinks from 3017 to 29 bytes. The old ETag must no longer match, so the answer is
  // a full 200 and not a 304.
  writeFile(web.root / "game.js", "var Module = {rebuilt: true};");
  auto rebuilt = b.client->Get("/play/game.js", {{"If-None-Match", etag}});
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->status, 200);
  EXPECT_EQ(rebuilt->body, "var Module = {rebuilt: true};");
  // The public page links to the build.
  EXPECT_NE(b.client->Get("/")->body.find("href=\"/play/\""), std::string::npos);
}

TEST(BackendWebRoot, NothingOutsideTheFolderIsReachable) {
  WebBuild web;
  TestBackend b([&](Config& c) { c.webRoot = web.root.string(); });
  // The paths try parent folders in plain, percent-encoded and backslash form, the hidden file,
  // the link, a folder, a missing file, an embedded zero byte, an absolute path and a broken
  // escape.
  for (const char* path :
       {"/play/../outside.txt", "/play/%2e%2e/outside.txt", "/play/assets/..%2f..%2foutside.txt", "/play/.hidden",
        "/play/%2ehidden", "/play/leak.txt", "/play/assets", "/play/nothing.js", "/play/game.js%00.html",
        "/play/assets%5c..%5c..%5coutside.txt", "/play//etc/passwd", "/play/%zz"}) {
    SCOPED_TRACE(path);
    // The path is written by hand on a raw connection, because an HTTP client could normalise or
    // re-encode it before sending.
    RawConnection c(b.port);
    c.send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // Stops reading at "}}" or after three seconds, so an answer without that ending slows the
    // test but is still checked.
    std::string answer = c.receive(3, "}}");
    // Either status will do, since a malformed path may be refused before any file is looked up.
    EXPECT_TRUE(answer.rfind("HTTP/1.1 404", 0) == 0 || answer.rfind("HTTP/1.1 400", 0) == 0) << answer;
    EXPECT_EQ(answer.find("not part of the build"), std::string::npos);
    EXPECT_EQ(answer.find("secret"), std::string::npos);
  }
}

TEST(BackendWebRoot, OffWithoutAFolder) {
  // testConfig() sets no web folder, so this runs with the default setting.
  TestBackend b;
  auto r = b.client->Get("/play/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(b.client->Get("/")->body.find("/play/"), std::string::npos) << "no link to a build that is not served";
}

}  // namespace
}  // namespace backend::test
