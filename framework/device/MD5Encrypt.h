#pragma once
// Short and full hexadecimal MD5 digests of bytes or of a value's text. Digests only; the name
// is kept because callers know it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Md5;
}

namespace Tkits {

class MD5Encrypt {
 public:
  // The shared hasher, created on first use. Main thread only.
  static engine::Md5& MD5();
  static std::string encrypt(const std::vector<uint8_t>& val);
  // Empty for a null value; otherwise the digest of the text's UTF-8 bytes.
  static std::string encrypt(const char* val);
  static std::string encrypt(std::string_view val);
  static std::string encrypt(const std::string& val) { return encrypt(std::string_view(val)); }
  static std::string encrypt16(const char* val);
  static std::string encrypt16(std::string_view val);
  static std::string encrypt16(const std::string& val) { return encrypt16(std::string_view(val)); }
};

}  // namespace Tkits
