/*
 * Computes MD5 digests through OpenSSL, either piecewise with Update and Finish or in one call for
 * bytes and files. OfFile feeds an Md5 object block by block, so a large file is never held whole
 * in memory.
 */
#include "engine/crypto/Md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace engine {

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 unavailable");
}

Md5::~Md5() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Md5::Update(const void* data, size_t size) {
  // An empty piece changes nothing, so data may be null when size is 0.
  if (size) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size);
}

std::array<uint8_t, 16> Md5::Finish() {
  std::array<uint8_t, 16> out{};
  unsigned int len = 0;
  auto* c = static_cast<EVP_MD_CTX*>(ctx_);
  EVP_DigestFinal_ex(c, out.data(), &len);
  // Starts afresh on the same context, so the object can be used again at once.
  EVP_DigestInit_ex(c, EVP_md5(), nullptr);
  return out;
}

std::string Md5::FinishHex() {
  auto d = Finish();
  return Hex(d);
}

std::string Md5::Hex(std::span<const uint8_t> digest) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(digest.size() * 2);
  for (uint8_t b : digest) {
    // High half first: 0xAF gives index 10, then 15, so "af".
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

std::string Md5::OfBytes(const void* data, size_t size) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data, size, md, &len, EVP_md5(), nullptr);
  return Hex({md, len});
}

std::string Md5::OfFile(const std::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  Md5 md5;
  std::vector<char> buf(1 << 16);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) md5.Update(buf.data(), n);
  // fread returns 0 both at the end and on failure; the error mark must be read before the file is
  // closed.
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw std::runtime_error(path.string() + ": read error");
  return md5.FinishHex();
}

}  // namespace engine
