#pragma once
// Decoding an asset kind that is one JSON document read into an object by a function that
// throws std::runtime_error naming the field at fault. Include only where JSON is read.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/ObjectTree.h"

namespace engine {

// The object named `name`, or AssetError: "'name' is not valid JSON", "<kind> 'name': <why>".
template <class T, class Read>
std::unique_ptr<T> DecodeJsonAsset(std::span<const uint8_t> bytes, const std::string& name, const char* kind, Read read) {
  nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw AssetError("'" + name + "' is not valid JSON");
  auto out = std::make_unique<T>(name);
  try {
    read(j, *out);
  } catch (const std::runtime_error& e) {
    throw AssetError(std::string(kind) + " '" + name + "': " + e.what());
  }
  return out;
}

// The same checks on a text, for tools: std::runtime_error naming the field.
template <class T, class Read>
void CheckJsonAsset(std::string_view text, Read read) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("not valid JSON");
  T probe("check");
  read(j, probe);
}

}  // namespace engine
