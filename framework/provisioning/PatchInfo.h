#pragma once
// Reader of a patch description with its list of patches ("PATCH_LIST": objects with a "pid").
// Malformed input throws std::runtime_error with the cause; nothing is guessed.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PatchInfo {
 public:
  static constexpr const char* KEY_PATCH_LIST = "PATCH_LIST";
  static constexpr const char* KEY_P_ID = "P_ID";
  static constexpr const char* KEY_HOST_CDN = "HOST_CDN";
  static constexpr const char* KEY_HOST = "HOST";
  static constexpr const char* KEY_PATCH_PATH = "PATCH_PATH";
  static constexpr const char* KEY_GIT_HASH = "GIT_HASH";
  static constexpr const char* KEY_CHANNEL = "CHANNEL";
  static constexpr const char* KEY_SUB_PID = "pid";

  // Throws std::runtime_error when the text is not a JSON object, or when "PATCH_LIST" is
  // present and is neither null nor a list.
  explicit PatchInfo(const std::string& jsonStr);

  // Decodes a patch description or record. Nesting deeper than kMaxDepth is refused: the
  // decoded tree is copied and printed recursively, and a file of brackets would exhaust the
  // stack. Throws std::runtime_error with the cause.
  static constexpr int kMaxDepth = 64;
  static nlohmann::json Decode(const std::string& text);

  int32_t getPatchListCount() const;
  // 0 for an empty (null or {}) entry, else its "pid" cut toward zero. Throws
  // std::out_of_range for an index outside the list, std::runtime_error for a malformed entry.
  int32_t getPatchIdAt(int32_t index) const;
  // "P_ID" cut toward zero; throws std::runtime_error when it is missing or not a number.
  int32_t getCurPatchId() const;
  void printInfo() const;

  // The decoded object, and the list under "PATCH_LIST" when there is one.
  nlohmann::json patchInfo;
  std::optional<nlohmann::json> patchList;
};
