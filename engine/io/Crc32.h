#pragma once
// Running CRC-32 (the zip/zlib polynomial).
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

class Crc32 {
 public:
  void Reset() { value_ = 0; }
  void Update(std::span<const uint8_t> bytes);
  void Update(const void* data, size_t size);
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 0;
};

}  // namespace engine
