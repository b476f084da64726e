#pragma once
// The bytes of a text or data file kept as an asset (scripts, tables, configuration).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class TextAsset final : public Object {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The bytes as text (a leading UTF-8 byte-order mark left out).
  std::string text() const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
