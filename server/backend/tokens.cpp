/*
 * Draws secret bytes from the kernel, spells them as text for a URL, and hashes text to a
 * fixed-length hex string. randomToken builds on randomBytes, while sha256Hex stands alone and
 * reuses one context per thread.
 */
#include "backend/tokens.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace backend {

std::string randomBytes(size_t count) {
  std::string out(count, '\0');
  size_t filled = 0;
  while (filled < count) {
    // getrandom may return fewer bytes than asked, so the loop asks for the rest after what is
    // already filled.
    ssize_t n = getrandom(out.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without the OS generator there is no safe secret to hand out.
      std::perror("getrandom");
      std::abort();
    }
    filled += static_cast<size_t>(n);
  }
  return out;
}

std::string randomToken(size_t bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string raw = randomBytes(bytes);
  std::string out;
  unsigned bits = 0, acc = 0;
  for (unsigned char c : raw) {
    // Old bits may run off the top of acc: at most 4 unread bits wait here, so 12 are needed at
    // once.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += alphabet[(acc >> bits) & 63];
    }
  }
  // 32 bytes are 256 bits: 42 characters take 252, and the last 4 are padded with two zero bits
  // into a 43rd.
  if (bits > 0) out += alphabet[(acc << (6 - bits)) & 63];
  return out;
}

std::string sha256Hex(const std::string& text) {
  // The digest is looked up once (a lookup per call costs more than hashing a token), and
  // each thread keeps its context.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  struct Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
  };
  thread_local Context context;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const EVP_MD* md = sha256 ? sha256 : EVP_sha256();
  // If the context is missing or a step fails, the one-shot call hashes the text from the start
  // and overwrites digest and length.
  if (!context.ctx || EVP_DigestInit_ex2(context.ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(context.ctx, text.data(), text.size()) != 1 ||
      EVP_DigestFinal_ex(context.ctx, digest, &length) != 1)
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out(2 * length, '0');
  for (unsigned i = 0; i < length; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
  return out;
}

}  // namespace backend
