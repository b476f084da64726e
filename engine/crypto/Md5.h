#pragma once
// MD5 (RFC 1321) through OpenSSL; digest text is 32 lower-case hexadecimal digits.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, size_t size);
  // Finishes the digest and starts a new one.
  std::array<uint8_t, 16> Finish();
  std::string FinishHex();

  static std::string Hex(std::span<const uint8_t> digest);
  static std::string OfBytes(const void* data, size_t size);
  static std::string OfText(std::string_view text) { return OfBytes(text.data(), text.size()); }
  // Throws std::runtime_error when the file cannot be read.
  static std::string OfFile(const std::filesystem::path& path);

 private:
  void* ctx_;
};

}  // namespace engine
