/*
 * Feeds bytes or text to one shared hasher and returns the digest as hexadecimal text. An update
 * and its finish belong together on that hasher, so two digests must not be interleaved.
 */
#include "framework/device/MD5Encrypt.h"

#include "engine/crypto/Md5.h"

namespace Tkits {

engine::Md5& MD5Encrypt::MD5() {
  static engine::Md5 md5;
  return md5;
}

std::string MD5Encrypt::encrypt(const std::vector<uint8_t>& val) {
  auto& h = MD5();
  h.Update(val.data(), val.size());
  return h.FinishHex();
}

std::string MD5Encrypt::encrypt(std::string_view val) {
  auto& h = MD5();
  h.Update(val.data(), val.size());
  return h.FinishHex();
}

std::string MD5Encrypt::encrypt(const char* val) { return val ? encrypt(std::string_view(val)) : std::string(); }

std::string MD5Encrypt::encrypt16(std::string_view val) {
  std::string full = encrypt(val);
  // Keeps 16 characters from index 8, the middle half of the 32.
  return full.empty() ? full : full.substr(8, 16);
}

std::string MD5Encrypt::encrypt16(const char* val) { return val ? encrypt16(std::string_view(val)) : std::string(); }

}  // namespace Tkits
